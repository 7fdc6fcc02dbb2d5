#include "RuleEngine/Engine/RuleEngine.hpp"

#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"
#include "RuleEngine/Engine/MessageTemplate.hpp"
#include "RuleEngine/Text/KeptValues.hpp"
#include "RuleEngine/Version/VersionRange.hpp"

#include <algorithm>
#include <cctype>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace lanternwick {

// --- RuleEngine -------------------------------------------------------------------

namespace {

// The front matter as an agent reads it when it doesn't read as YAML: each
// top-level `key: value` line whose value YAML would take for something else
// (a mapping after ": ", an alias, a list, a leading "@" or backquote) has
// that value put in double quotes, and the whole is read again. Lines keep
// their places, so a problem found in the retry points where it did before.
std::string quotedTopLevelValues(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t at = 0;
  if (text.starts_with("\xEF\xBB\xBF")) {
    out.append(text.substr(0, 3));
    at = 3;
  }
  int fences = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, end - at);
    at = end;
    std::string_view ending;
    if (line.ends_with("\r\n")) {
      ending = "\r\n";
    } else if (line.ends_with('\n')) {
      ending = "\n";
    }
    const std::string_view content = line.substr(0, line.size() - ending.size());
    if (content.find_first_not_of(" \t") == std::string_view::npos || fences >= 2) {
      out.append(line);
      continue;
    }
    if (content.starts_with("---") && content.find_first_not_of(" \t", 3) == std::string_view::npos) {
      ++fences;
      out.append(line);
      continue;
    }
    std::size_t keyEnd = 0;
    while (keyEnd < content.size() && (std::isalpha(static_cast<unsigned char>(content[keyEnd])) != 0 ||
                                       content[keyEnd] == '_' || content[keyEnd] == '-')) {
      ++keyEnd;
    }
    std::size_t valueStart = keyEnd + 1;
    while (valueStart < content.size() && (content[valueStart] == ' ' || content[valueStart] == '\t')) ++valueStart;
    const bool keyLine = fences == 1 && keyEnd > 0 && keyEnd < content.size() && content[keyEnd] == ':' &&
                         valueStart > keyEnd + 1 && valueStart < content.size();
    if (!keyLine) {
      out.append(line);
      continue;
    }
    const std::string_view value = content.substr(valueStart);
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    const bool special =
        value.find_first_of("{}[]*&#!|>%@`") != std::string_view::npos || value.find(": ") != std::string_view::npos;
    if (quoted || !special) {
      out.append(line);
      continue;
    }
    out.append(content.substr(0, keyEnd)).append(": \"");
    for (const char character : value) {
      if (character == '\\' || character == '"') out.push_back('\\');
      out.push_back(character);
    }
    out.append("\"").append(ending);
  }
  return out;
}

}  // namespace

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
    case FileFormat::markdown: {
      // A front matter that fails as YAML is unreadable only when the agents'
      // own second reading, with the misread values quoted, fails as well.
      auto strict = FrontMatterParser{true}.parse(file.contents);
      if (!strict) {
        if (auto retried = FrontMatterParser{true}.parse(quotedTopLevelValues(file.contents)))
          return asMarkdown(std::move(retried));
      }
      return asMarkdown(std::move(strict));
    }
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

// A rule's glob compiled for a home folder; none when it doesn't compile.
using CompiledGlob = std::optional<Glob::Matcher>;

// Globs compiled once for the life of the program, shared by every check.
KeptValues<CompiledGlob, 1024>& compiledGlobs() {
  static KeptValues<CompiledGlob, 1024> shared;
  return shared;
}

std::shared_ptr<const CompiledGlob> compiledGlob(const std::string& home, const std::string& pattern) {
  std::string key = home;
  key.push_back('\0');  // no path holds one
  key += pattern;
  if (std::shared_ptr<const CompiledGlob> known = compiledGlobs().find(key)) return known;
  CompiledGlob compiled;
  if (auto glob = Glob::compile(pattern)) {
    Glob::Matcher matcher = glob->matcher(home);
    if (matcher.regex()) compiled = std::move(matcher);
  }
  auto shared = std::make_shared<const CompiledGlob>(std::move(compiled));
  compiledGlobs().keep(std::move(key), shared);
  return shared;
}

// The files of one evaluation by the last name in their paths.
using FilesByName = std::unordered_map<std::string_view, std::vector<std::size_t>>;

FilesByName filesByName(const std::vector<std::string_view>& paths) {
  FilesByName byName;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const std::string_view path = paths[index];
    const std::size_t slash = path.rfind('/');
    byName[slash == std::string_view::npos ? path : path.substr(slash + 1)].push_back(index);
  }
  return byName;
}

// Rules share globs: each text is compiled once, a glob that does not compile
// is remembered as selecting nothing, and which files a glob selects is
// worked out once per evaluation however many rules name it.
class GlobCache {
 public:
  class Entry {
   public:
    Entry(std::shared_ptr<const CompiledGlob> matcher, std::string_view pattern)
        : matcher_(std::move(matcher)), literalEnd_(literalEnd(pattern)) {}

    bool compiled() const { return matcher_->has_value(); }

    // The indexes of the files the glob selects, ascending.
    const std::vector<std::size_t>& selected(const std::vector<std::string_view>& paths, const FilesByName& byName) {
      if (selected_) return *selected_;
      selected_.emplace();
      auto consider = [&](std::size_t index) {
        const std::string_view path = paths[index];
        if (path.ends_with(literalEnd_) && (*matcher_)->matches(path)) selected_->push_back(index);
      };
      // Most globs end in a literal name: only the files of that name can match.
      const std::size_t slash = literalEnd_.rfind('/');
      if (slash != std::string::npos && slash + 1 < literalEnd_.size()) {
        auto named = byName.find(std::string_view(literalEnd_).substr(slash + 1));
        if (named != byName.end()) std::for_each(named->second.begin(), named->second.end(), consider);
      } else {
        for (std::size_t index = 0; index < paths.size(); ++index) consider(index);
      }
      return *selected_;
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

    std::shared_ptr<const CompiledGlob> matcher_;
    std::string literalEnd_;
    std::optional<std::vector<std::size_t>> selected_;
  };

  explicit GlobCache(std::string_view home) : home_(home) {}

  // Null when the glob does not compile.
  Entry* entry(const std::string& pattern) {
    auto found = entries_.find(pattern);
    if (found == entries_.end()) found = entries_.emplace(pattern, Entry(compiledGlob(home_, pattern), pattern)).first;
    return found->second.compiled() ? &found->second : nullptr;
  }

 private:
  std::string home_;
  std::unordered_map<std::string, Entry> entries_;
};

// Below this many files the rules run one after another: threads would
// cost more than they save.
constexpr std::size_t filesForSideBySide = 64;
// More threads than this rarely pay for themselves on a check's few hundred files.
constexpr std::size_t maxRuleThreads = 8;
// A rule is cut into slices of no fewer bytes than this, or of this many
// files (a pattern run on each value of a settings file costs by the value).
constexpr std::size_t minimumSliceBytes = 32 * 1024;
constexpr std::size_t maximumSliceFiles = 24;

Finding makeFinding(const Rule& rule, const Hit& hit) {
  if (hit.unfinished) {
    // Not the rule's finding, which would claim a problem; not silence, which
    // would claim there is none.
    Finding finding;
    finding.ruleID = rule.id;
    finding.tool = rule.tool;
    finding.severity = Severity::warning;
    finding.title = "Check could not finish";
    finding.path = hit.path;
    finding.line = hit.location.line;
    finding.column = hit.location.column;
    finding.message =
        "The rule `" + rule.id + "` ran out of time on this file, so a problem it looks for may be here unreported.";
    finding.fix = "Nothing needs changing in the file for this; the other checks read it in full.";
    return finding;
  }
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

FileSelection FileSelection::moved(const std::vector<std::size_t>& moved) const {
  FileSelection result;
  result.byRule.reserve(byRule.size());
  for (const std::vector<std::size_t>& files : byRule) {
    std::vector<std::size_t>& kept = result.byRule.emplace_back();
    for (std::size_t index : files) {
      if (index < moved.size() && moved[index] != dropped) kept.push_back(moved[index]);
    }
  }
  return result;
}

FileSelection RuleEngine::select(const std::vector<std::string_view>& paths, const std::string& home,
                                 const std::optional<std::set<std::string>>& ruleIDs) const {
  GlobCache globs(home);
  const FilesByName byName = filesByName(paths);
  FileSelection selection;
  selection.byRule.reserve(pack.rules.size());
  std::vector<GlobCache::Entry*> matchers;
  std::vector<std::size_t> merged;
  for (const Rule& rule : pack.rules) {
    std::vector<std::size_t>& selected = selection.byRule.emplace_back();
    if (ruleIDs && !ruleIDs->contains(rule.id)) continue;
    matchers.clear();
    for (const std::string& pattern : rule.files) {
      if (GlobCache::Entry* matcher = globs.entry(pattern)) matchers.push_back(matcher);
    }
    if (matchers.empty()) continue;
    // The files any of the rule's globs selects, in the files' order.
    selected = matchers.front()->selected(paths, byName);
    for (std::size_t more = 1; more < matchers.size(); ++more) {
      const std::vector<std::size_t>& also = matchers[more]->selected(paths, byName);
      merged.clear();
      std::set_union(selected.begin(), selected.end(), also.begin(), also.end(), std::back_inserter(merged));
      selected.swap(merged);
    }
  }
  return selection;
}

std::vector<Finding> RuleEngine::evaluate(const std::vector<ParsedFile>& all, const EvaluationContext& context,
                                          const std::optional<std::set<std::string>>& ruleIDs) const {
  if (ruleIDs && ruleIDs->empty()) return {};
  std::vector<std::string_view> paths;
  paths.reserve(all.size());
  for (const ParsedFile& file : all) paths.push_back(file.file.path);
  return evaluate(all, select(paths, context.home, ruleIDs), context, ruleIDs);
}

std::vector<Finding> RuleEngine::evaluate(const std::vector<ParsedFile>& all, const FileSelection& selection,
                                          const EvaluationContext& givenContext,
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

  // Each rule that runs, with the files its globs select; a slice may hold
  // only some of a rule's files (below). Slices stay in the pack's order, and
  // a rule's slices in file order.
  struct Slice {
    const Rule* rule = nullptr;
    std::vector<const ParsedFile*> files;
    std::size_t bytes = 0;  // of the files: roughly what the slice costs
    std::vector<Hit> hits;
  };
  std::vector<Slice> slices;
  std::size_t totalBytes = 0;
  for (std::size_t ruleIndex = 0; ruleIndex < pack.rules.size(); ++ruleIndex) {
    const Rule& rule = pack.rules[ruleIndex];
    if (ruleIDs && !ruleIDs->contains(rule.id)) continue;
    if (!versionAdmits(rule, context)) continue;
    if (ruleIndex >= selection.byRule.size() || selection.byRule[ruleIndex].empty()) continue;
    Slice whole{&rule, {}, 0, {}};
    whole.files.reserve(selection.byRule[ruleIndex].size());
    for (std::size_t index : selection.byRule[ruleIndex]) {
      if (index >= all.size()) continue;
      whole.files.push_back(&all[index]);
      whole.bytes += all[index].file.contents.size();
    }
    totalBytes += whole.bytes;
    if (!whole.files.empty()) slices.push_back(std::move(whole));
  }

  if (context.facts->answersFromAnyThread() && all.size() >= filesForSideBySide && slices.size() > 1) {
    // The rules share nothing but the files, read only, and the facts, which
    // take questions from any thread. A rule that looks at each file on its
    // own and at many bytes is cut into slices of consecutive files, so that
    // it doesn't hold the others up. The costliest slices start first; the
    // hits are gathered in the slices' order below, so the findings don't
    // depend on which thread ran what.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min(cores, maxRuleThreads);
    const std::size_t sliceBytes = std::max(totalBytes / (threads * 4), minimumSliceBytes);
    std::vector<Slice> cut;
    for (Slice& whole : slices) {
      if (whole.rule->check != CheckType::regex ||
          (whole.bytes <= sliceBytes && whole.files.size() <= maximumSliceFiles)) {
        cut.push_back(std::move(whole));
        continue;
      }
      Slice slice{whole.rule, {}, 0, {}};
      for (const ParsedFile* file : whole.files) {
        slice.files.push_back(file);
        slice.bytes += file->file.contents.size();
        if (slice.bytes >= sliceBytes || slice.files.size() >= maximumSliceFiles) {
          cut.push_back(std::exchange(slice, Slice{whole.rule, {}, 0, {}}));
        }
      }
      if (!slice.files.empty()) cut.push_back(std::move(slice));
    }
    slices = std::move(cut);
    std::vector<Slice*> order;
    for (Slice& slice : slices) order.push_back(&slice);
    std::stable_sort(order.begin(), order.end(), [](const Slice* a, const Slice* b) { return a->bytes > b->bytes; });
    forEachConcurrently(order.size(), threads, [&](std::size_t index) {
      Slice& slice = *order[index];
      slice.hits = Checker{*slice.rule, pack, context, all}.run(slice.files);
    });
  } else {
    for (Slice& slice : slices) slice.hits = Checker{*slice.rule, pack, context, all}.run(slice.files);
  }

  std::vector<Finding> findings;
  std::unordered_set<std::string> seen;
  for (const Slice& slice : slices) {
    for (const Hit& hit : slice.hits) {
      Finding finding = makeFinding(*slice.rule, hit);
      if (seen.insert(finding.id()).second) findings.push_back(std::move(finding));
    }
  }

  sortFindings(findings);
  return findings;
}

}  // namespace lanternwick
