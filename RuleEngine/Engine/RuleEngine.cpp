#include "RuleEngine/Engine/RuleEngine.hpp"

#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"
#include "RuleEngine/Engine/Concurrently.hpp"
#include "RuleEngine/Engine/MessageTemplate.hpp"
#include "RuleEngine/Version/VersionRange.hpp"

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace lanternwick {

// --- RuleEngine -------------------------------------------------------------------

std::expected<ParsedDocument, ParseError> RuleEngine::parse(const SourceFile& file) {
  const FileFormat format = file.format.value_or(detectFileFormat(file.path));
  auto asTree = [](std::expected<Node, ParseError> tree) -> std::expected<ParsedDocument, ParseError> {
    if (!tree) return std::unexpected(std::move(tree.error()));
    return ParsedDocument{std::move(*tree)};
  };
  auto asMarkdown =
      [](std::expected<MarkdownDocument, ParseError> document) -> std::expected<ParsedDocument, ParseError> {
    if (!document) return std::unexpected(std::move(document.error()));
    return ParsedDocument{std::move(*document)};
  };
  switch (format) {
    case FileFormat::json: return asTree(JSONParser{false}.parse(file.contents));
    case FileFormat::jsonc: return asTree(JSONParser{true}.parse(file.contents));
    case FileFormat::toml: return asTree(TOMLParser{}.parse(file.contents));
    case FileFormat::markdown: return asMarkdown(FrontMatterParser{true}.parse(file.contents));
    case FileFormat::mdc: return asMarkdown(FrontMatterParser{false}.parse(file.contents));
    case FileFormat::text:
    case FileFormat::directory: break;
  }
  return ParsedDocument{ParsedDocument::Text{}};
}

namespace {

// A rule whose range admits the tool's installed version runs; so does every
// rule when that version is unknown, and then the range is not even read.
bool versionAdmits(const Rule& rule, const EvaluationContext& context) {
  if (!rule.versions || context.toolVersions.empty()) return true;
  const auto installed = context.toolVersions.find(rule.tool);
  if (installed == context.toolVersions.end()) return true;
  const auto range = VersionRange::parse(*rule.versions);
  return range && range->contains(installed->second);
}

// Rules share globs: each text is compiled once per evaluation, a glob that
// does not compile is remembered as selecting nothing, and whether a glob
// matches a file is worked out once however many rules name it.
class GlobCache {
 public:
  class Entry {
   public:
    Entry(std::optional<Glob::Matcher> matcher, std::string_view pattern, std::size_t fileCount)
        : matcher_(std::move(matcher)), literalEnd_(literalEnd(pattern)), answers_(matcher_ ? fileCount : 0, unknown) {}

    bool compiled() const { return matcher_.has_value(); }

    bool matches(std::size_t fileIndex, std::string_view path) {
      signed char& answer = answers_[fileIndex];
      if (answer == unknown) answer = path.ends_with(literalEnd_) && matcher_->matches(path) ? 1 : 0;
      return answer == 1;
    }

   private:
    // "/.claude/settings.json" for "**/.claude/settings.json", ".mdc" for
    // "**/*.mdc": the literal text every matching path ends with. Most paths
    // are told apart by it alone, before any regular expression runs.
    static std::string literalEnd(std::string_view pattern) {
      std::size_t start = pattern.find_last_of("*?[]{}");
      std::string_view end = start == std::string_view::npos ? pattern : pattern.substr(start + 1);
      // A leading "~" stands for the home folder, not for itself.
      if (start == std::string_view::npos && end.starts_with('~')) end.remove_prefix(1);
      return std::string(end);
    }

    static constexpr signed char unknown = -1;
    std::optional<Glob::Matcher> matcher_;
    std::string literalEnd_;
    std::vector<signed char> answers_;
  };

  GlobCache(std::string_view home, std::size_t fileCount) : home_(home), fileCount_(fileCount) {}

  // Null when the glob does not compile.
  Entry* entry(const std::string& pattern) {
    auto found = entries_.find(pattern);
    if (found == entries_.end()) {
      std::optional<Glob::Matcher> matcher;
      if (auto glob = Glob::compile(pattern)) {
        Glob::Matcher compiled = glob->matcher(home_);
        if (compiled.regex()) matcher = std::move(compiled);
      }
      found = entries_.emplace(pattern, Entry(std::move(matcher), pattern, fileCount_)).first;
    }
    return found->second.compiled() ? &found->second : nullptr;
  }

 private:
  std::string home_;
  std::size_t fileCount_;
  std::unordered_map<std::string, Entry> entries_;
};

// Below this many files the rules run one after another: threads would
// cost more than they save.
constexpr std::size_t filesForSideBySide = 64;
// More threads than this rarely pay for themselves on a check's few hundred files.
constexpr std::size_t maxRuleThreads = 8;

Finding makeFinding(const Rule& rule, const Hit& hit) {
  Finding finding;
  finding.ruleID = rule.id;
  finding.tool = rule.tool;
  finding.severity = rule.severity;
  finding.title = rule.title;
  finding.path = hit.path;
  finding.line = hit.location.line;
  finding.column = hit.location.column;
  finding.message = fillTemplate(rule.message, hit.values);
  finding.fix = fillTemplate(rule.fix, hit.values);
  finding.source = rule.source;
  finding.changedIn = rule.changedIn;
  return finding;
}

}  // namespace

std::vector<Finding> RuleEngine::evaluate(std::vector<SourceFile> files, const EvaluationContext& context,
                                          const std::optional<std::set<std::string>>& ruleIDs) const {
  if (ruleIDs && ruleIDs->empty()) return {};
  std::vector<ParsedFile> all;
  all.reserve(files.size());
  for (SourceFile& file : files) {
    auto result = parse(file);
    all.push_back(ParsedFile{std::move(file), std::move(result)});
  }
  return evaluate(all, context, ruleIDs);
}

std::vector<Finding> RuleEngine::evaluate(const std::vector<ParsedFile>& all, const EvaluationContext& givenContext,
                                          const std::optional<std::set<std::string>>& ruleIDs) const {
  if (ruleIDs && ruleIDs->empty()) return {};
  // The checks ask the facts without looking; a context whose facts were
  // cleared knows nothing rather than crashing the check.
  std::optional<EvaluationContext> withFacts;
  if (givenContext.facts == nullptr) {
    withFacts = givenContext;
    withFacts->facts = std::make_shared<NoFacts>();
  }
  const EvaluationContext& context = withFacts ? *withFacts : givenContext;

  GlobCache globs(context.home, all.size());
  // Each rule that runs, with the files its globs select.
  struct Planned {
    const Rule* rule = nullptr;
    std::vector<const ParsedFile*> selected;
    std::size_t bytes = 0;  // of the selected files: roughly what the rule costs
    std::vector<Hit> hits;
  };
  std::vector<Planned> plan;
  std::vector<GlobCache::Entry*> matchers;

  for (const Rule& rule : pack.rules) {
    if (ruleIDs && !ruleIDs->contains(rule.id)) continue;
    if (!versionAdmits(rule, context)) continue;

    matchers.clear();
    for (const std::string& pattern : rule.files) {
      if (GlobCache::Entry* matcher = globs.entry(pattern)) matchers.push_back(matcher);
    }
    if (matchers.empty()) continue;

    Planned planned{&rule, {}, 0, {}};
    for (std::size_t index = 0; index < all.size(); ++index) {
      for (GlobCache::Entry* matcher : matchers) {
        if (matcher->matches(index, all[index].file.path)) {
          planned.selected.push_back(&all[index]);
          planned.bytes += all[index].file.contents.size();
          break;
        }
      }
    }
    if (!planned.selected.empty()) plan.push_back(std::move(planned));
  }

  auto run = [&](Planned& planned) {
    const Checker checker{*planned.rule, pack, context, all};
    planned.hits = checker.run(planned.selected);
  };
  if (context.facts->answersFromAnyThread() && all.size() >= filesForSideBySide && plan.size() > 1) {
    // The rules share nothing but the files, read only, and the facts, which
    // take questions from any thread. The costliest start first; the hits are
    // gathered in the pack's order below, so the findings don't depend on
    // which thread ran what.
    std::vector<Planned*> order;
    for (Planned& planned : plan) order.push_back(&planned);
    std::stable_sort(order.begin(), order.end(), [](const Planned* a, const Planned* b) { return a->bytes > b->bytes; });
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    forEachConcurrently(order.size(), std::min(cores, maxRuleThreads), [&](std::size_t index) { run(*order[index]); });
  } else {
    for (Planned& planned : plan) run(planned);
  }

  std::vector<Finding> findings;
  std::unordered_set<std::string> seen;
  for (const Planned& planned : plan) {
    for (const Hit& hit : planned.hits) {
      Finding finding = makeFinding(*planned.rule, hit);
      if (seen.insert(finding.id()).second) findings.push_back(std::move(finding));
    }
  }

  sortFindings(findings);
  return findings;
}

}  // namespace lanternwick
