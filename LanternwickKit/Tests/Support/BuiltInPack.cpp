/*
 * Supplies the rule-pack tests with their input and checks. The pack's JSON is read and decoded on
 * first use, and classification looks paths up in that one shared pack. Evaluation takes its pack
 * as an argument instead, so a test can also pass an altered one. Problems are reported as
 * non-fatal gtest failures, so the calling test goes on.
 */
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"

#include "RuleEngine/Document/Glob.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lanternwick {

std::string readPackText() {
  std::ifstream in(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const RulePack& builtInPack() {
  // Runs on the first call only. A decoding failure is therefore reported once, in whichever test
  // calls first; later callers get the empty pack without a word.
  static const RulePack pack = [] {
    auto decoded = RulePack::decode(readPackText());
    if (!decoded) {
      ADD_FAILURE() << "The built-in pack doesn't decode: " << decoded.error().message;
      return RulePack{};
    }
    return *decoded;
  }();
  return pack;
}

std::optional<Classified> classify(const std::string& path, const std::string& homeFolder,
                                   const std::vector<std::string>& projects) {
  std::optional<Classified> found;
  for (const auto& tool : builtInPack().tools) {
    for (const auto& spec : tool.configFiles) {
      // Project paths get one try per project folder, so none at all when `projects` is empty;
      // other scopes get a single try without a root.
      std::vector<std::optional<std::string>> roots;
      if (spec.scope == PathScope::project) {
        for (const auto& project : projects) roots.emplace_back(project);
      } else {
        roots.emplace_back(std::nullopt);
      }
      for (const auto& root : roots) {
        std::string pattern = spec.path;
        constexpr std::string_view projectToken = "{project}";
        // With the root "/w/app", "{project}/a.json" becomes "/w/app/a.json".
        if (root && pattern.starts_with(projectToken)) pattern = *root + pattern.substr(projectToken.size());
        auto glob = Glob::compile(pattern);
        if (!glob || !glob->matcher(homeFolder).matches(path)) continue;
        // The first match fixes kind, format and project. Later matches add only their tool's id,
        // and only once when several of its paths match.
        if (!found) {
          found = Classified{{}, spec.kind, spec.format ? *spec.format : detectFileFormat(path), std::nullopt};
          if (spec.scope == PathScope::project) found->projectRoot = root;
        }
        if (std::find(found->tools.begin(), found->tools.end(), tool.id) == found->tools.end()) {
          found->tools.push_back(tool.id);
        }
      }
    }
  }
  return found;
}

std::vector<Finding> evaluatePack(const RulePack& pack, std::string_view homeFolder, std::vector<SourceFile> sources,
                                  std::shared_ptr<const FactProvider> facts, std::map<std::string, SemVer> versions,
                                  const std::optional<std::set<std::string>>& ruleIDs) {
  EvaluationContext context;
  context.home = std::string(homeFolder);
  context.toolVersions = std::move(versions);
  context.facts = std::move(facts);
  return RuleEngine{pack}.evaluate(std::move(sources), context, ruleIDs);
}

void expectCleanText(const std::string& text) {
  for (std::string_view bad : {"``", "[[", "]]", "  ", " ,", " . ", "()"}) {
    EXPECT_EQ(text.find(bad), std::string::npos) << "`" << bad << "` in: " << text;
  }
  // The " . " above needs a blank after the stop, so a text that ends in "set to ." is caught only
  // here.
  EXPECT_FALSE(text.ends_with(" .")) << text;
}

}  // namespace lanternwick
