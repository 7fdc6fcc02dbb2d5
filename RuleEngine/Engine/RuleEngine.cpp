#include "RuleEngine/Engine/RuleEngine.hpp"

#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"
#include "RuleEngine/Engine/CrossFileChecks.hpp"
#include "RuleEngine/Engine/KeyChecks.hpp"
#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/RulePack/Schema.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "RuleEngine/Version/VersionRange.hpp"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace lanternwick {

const Node* ParsedDocument::root() const {
  if (const Node* node = tree()) return node;
  if (const MarkdownDocument* document = markdown()) {
    return document->frontMatter ? &*document->frontMatter : nullptr;
  }
  return nullptr;
}

std::string_view fileNameOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// --- Templates ----------------------------------------------------------------

namespace {

bool isPlaceholderName(std::string_view name) {
  std::size_t offset = 0;
  while (offset < name.size()) {
    const char32_t codePoint = decodeUTF8(name, offset);
    if (codePoint != U'_' && !isLetter(codePoint) && !isNumber(codePoint)) return false;
  }
  return true;
}

const std::string* valueNamed(const std::map<std::string, std::string>& values, std::string_view name) {
  const auto found = values.find(std::string(name));
  return found == values.end() ? nullptr : &found->second;
}

// "{name}" becomes the value; braces around anything but a name stay as they
// are; an unclosed brace leaves the rest untouched.
void appendFilled(std::string& out, std::string_view text, const std::map<std::string, std::string>& values) {
  std::size_t position = 0;
  while (true) {
    const std::size_t open = text.find('{', position);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(position));
      return;
    }
    out.append(text.substr(position, open - position));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (isPlaceholderName(name)) {
      if (const std::string* value = valueNamed(values, name)) out.append(*value);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    position = close + 1;
  }
}

bool sectionHasAllValues(std::string_view section, const std::map<std::string, std::string>& values) {
  std::size_t position = 0;
  while (true) {
    const std::size_t open = section.find('{', position);
    if (open == std::string_view::npos) return true;
    const std::size_t close = section.find('}', open + 1);
    if (close == std::string_view::npos) return true;
    const std::string* value = valueNamed(values, section.substr(open + 1, close - open - 1));
    if (value == nullptr || value->empty()) return false;
    position = close + 1;
  }
}

}  // namespace

std::string fillTemplate(std::string_view templateText, const std::map<std::string, std::string>& values) {
  std::string out;
  out.reserve(templateText.size() + 32);
  std::size_t position = 0;
  while (true) {
    const std::size_t open = templateText.find("[[", position);
    if (open == std::string_view::npos) {
      appendFilled(out, templateText.substr(position), values);
      return out;
    }
    appendFilled(out, templateText.substr(position, open - position), values);
    const std::size_t close = templateText.find("]]", open + 2);
    if (close == std::string_view::npos) {
      appendFilled(out, templateText.substr(open), values);
      return out;
    }
    const std::string_view section = templateText.substr(open + 2, close - open - 2);
    if (sectionHasAllValues(section, values)) appendFilled(out, section, values);
    position = close + 2;
  }
}

// --- Checker --------------------------------------------------------------------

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
  values["key"] = std::string(fileNameOfPath(file.file.path));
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
      hits.push_back(Hit{file->file.path, match.keyLocation.value_or(match.node->location),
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
    Entry(std::optional<Glob::Matcher> matcher, std::size_t fileCount)
        : matcher_(std::move(matcher)), answers_(matcher_ ? fileCount : 0, unknown) {}

    bool compiled() const { return matcher_.has_value(); }

    bool matches(std::size_t fileIndex, std::string_view path) {
      signed char& answer = answers_[fileIndex];
      if (answer == unknown) answer = matcher_->matches(path) ? 1 : 0;
      return answer == 1;
    }

   private:
    static constexpr signed char unknown = -1;
    std::optional<Glob::Matcher> matcher_;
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
      found = entries_.emplace(pattern, Entry(std::move(matcher), fileCount_)).first;
    }
    return found->second.compiled() ? &found->second : nullptr;
  }

 private:
  std::string home_;
  std::size_t fileCount_;
  std::unordered_map<std::string, Entry> entries_;
};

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

std::vector<Finding> RuleEngine::evaluate(std::vector<SourceFile> files, const EvaluationContext& givenContext,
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

  std::vector<ParsedFile> all;
  all.reserve(files.size());
  for (SourceFile& file : files) {
    auto result = parse(file);
    all.push_back(ParsedFile{std::move(file), std::move(result)});
  }

  GlobCache globs(context.home, all.size());
  std::vector<Finding> findings;
  std::unordered_set<std::string> seen;
  std::vector<GlobCache::Entry*> matchers;
  std::vector<const ParsedFile*> selected;

  for (const Rule& rule : pack.rules) {
    if (ruleIDs && !ruleIDs->contains(rule.id)) continue;
    if (!versionAdmits(rule, context)) continue;

    matchers.clear();
    for (const std::string& pattern : rule.files) {
      if (GlobCache::Entry* matcher = globs.entry(pattern)) matchers.push_back(matcher);
    }
    if (matchers.empty()) continue;

    selected.clear();
    for (std::size_t index = 0; index < all.size(); ++index) {
      for (GlobCache::Entry* matcher : matchers) {
        if (matcher->matches(index, all[index].file.path)) {
          selected.push_back(&all[index]);
          break;
        }
      }
    }
    if (selected.empty()) continue;

    const Checker checker{rule, pack, context, all};
    for (const Hit& hit : checker.run(selected)) {
      Finding finding = makeFinding(rule, hit);
      if (seen.insert(finding.id()).second) findings.push_back(std::move(finding));
    }
  }

  sortFindings(findings);
  return findings;
}

}  // namespace lanternwick
