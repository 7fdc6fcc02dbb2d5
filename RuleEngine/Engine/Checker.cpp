#include "RuleEngine/Engine/Checker.hpp"

#include "RuleEngine/Engine/CrossFileChecks.hpp"
#include "RuleEngine/Engine/KeyChecks.hpp"
#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/Schema.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <utility>

namespace lanternwick {

const Node* ParsedDocument::root() const {
  if (const Node* node = tree()) return node;
  if (const MarkdownDocument* document = markdown()) {
    return document->frontMatter ? &*document->frontMatter : nullptr;
  }
  return nullptr;
}

const RuleParams& Checker::params() const {
  static const RuleParams none;
  return rule.params ? *rule.params : none;
}

std::optional<Selector> Checker::selectSelector() const {
  const RuleParams& parameters = params();
  if (!parameters.select) return std::nullopt;
  auto selector = Selector::parse(*parameters.select);
  if (!selector) return std::nullopt;
  return std::move(*selector);
}

std::vector<Selector::Match> Checker::targets(const ParsedFile& file, const std::optional<Selector>& select) {
  const Node* root = file.root();
  if (root == nullptr) return {};
  if (select) return select->matches(*root);
  Selector::Match whole;
  whole.node = root;
  return {std::move(whole)};
}

namespace {

Hit fileHit(const ParsedFile& file, std::map<std::string, std::string> values) {
  values["key"] = lastPathComponent(file.file.path);
  return Hit{file.file.path, SourceLocation{1, 1}, std::move(values)};
}

std::vector<Hit> checkParse(const std::vector<const ParsedFile*>& selected) {
  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    if (file->result) continue;
    hits.push_back(Hit{file->file.path, file->result.error().location, {{"detail", file->result.error().message}}});
  }
  return hits;
}

std::vector<Hit> checkGitignored(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  std::vector<std::string> paths;
  paths.reserve(selected.size());
  for (const ParsedFile* file : selected) paths.push_back(file->file.path);
  checker.context.facts->prepareGitStatus(paths, true);

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    const GitFileStatus status = checker.context.facts->gitStatus(file->file.path);
    if (status.kind == GitFileStatus::Kind::tracked) {
      hits.push_back(fileHit(*file, {{"detail", "it is committed to git"}}));
    } else if (status.kind == GitFileStatus::Kind::untracked && !status.ignored) {
      hits.push_back(fileHit(*file, {{"detail", "it isn't covered by .gitignore"}}));
    }
  }
  return hits;
}

std::vector<Hit> checkPresent(const std::vector<const ParsedFile*>& selected) {
  std::vector<Hit> hits;
  hits.reserve(selected.size());
  for (const ParsedFile* file : selected) hits.push_back(fileHit(*file, {}));
  return hits;
}

std::vector<Hit> checkKeyRenamed(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& parameters = checker.params();
  if (!parameters.from) return {};
  const auto from = Selector::parse(*parameters.from);
  if (!from) return {};
  const std::string to = parameters.to.value_or("");
  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    const Node* root = file->root();
    if (root == nullptr) continue;
    for (const Selector::Match& match : from->matches(*root)) {
      hits.push_back(Hit{file->file.path, match.keyLocation.value_or(match.node->location()),
                         {{"key", displayPath(match.path)}, {"to", to}, {"value", match.node->value.plainText()}}});
    }
  }
  return hits;
}

}  // namespace

std::vector<Hit> Checker::run(const std::vector<const ParsedFile*>& selected) const {
  switch (rule.check) {
    case CheckType::parse: return checkParse(selected);
    case CheckType::jsonSchema: return checkJSONSchema(*this, selected);
    case CheckType::keyDeprecated: return checkKeyDeprecated(*this, selected);
    case CheckType::keyRenamed: return checkKeyRenamed(*this, selected);
    case CheckType::keyAllowed: return checkKeyAllowed(*this, selected);
    case CheckType::pathExists: return checkPathExists(*this, selected);
    case CheckType::executable: return checkExecutable(*this, selected);
    case CheckType::commandOnPath: return checkCommandOnPath(*this, selected);
    case CheckType::duplicateAcrossTools: return checkDuplicateAcrossTools(*this, selected);
    case CheckType::regex: return checkRegex(*this, selected);
    case CheckType::filesDrift: return checkFilesDrift(*this, selected);
    case CheckType::gitignored: return checkGitignored(*this, selected);
    case CheckType::present: return checkPresent(selected);
    case CheckType::size: return checkSize(*this, selected);
    case CheckType::markdownImports: return checkMarkdownImports(*this, selected);
  }
  return {};
}

}  // namespace lanternwick
