/*
 * Runs one rule against the files selected for it and returns the findings as hits. Control enters
 * at `Checker::run`, which drops files that have a named neighbour beside them, then `runOn` picks
 * one check function by the rule's `check` value. The short checks live here as free functions,
 * and the rest are called from other headers. They read settings through `params()` and document
 * trees through `root()`, where a null root means there is nothing to look at. Files are passed as
 * borrowed pointers throughout, so the parsed files must outlive the call.
 */
#include "RuleEngine/Engine/Checker.hpp"

#include "RuleEngine/Engine/CrossFileChecks.hpp"
#include "RuleEngine/Engine/KeyChecks.hpp"
#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/Schema.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <utility>

namespace lanternwick {

// A parsed tree wins; otherwise a Markdown document offers its front matter, and one without front
// matter gives null. Callers must test for null before following the pointer, which they do not
// own.
const Node* ParsedDocument::root() const {
  if (const Node* node = tree()) return node;
  if (const MarkdownDocument* document = markdown()) {
    return document->frontMatter ? &*document->frontMatter : nullptr;
  }
  return nullptr;
}

// A rule without parameters gets one shared empty object, so callers can test the optional fields
// directly without first asking whether `rule.params` is set. The reference is otherwise into the
// rule itself.
const RuleParams& Checker::params() const {
  static const RuleParams none;
  return rule.params ? *rule.params : none;
}

// Both an absent `select` and one that does not parse give `nullopt`.
std::optional<Selector> Checker::selectSelector() const {
  const RuleParams& parameters = params();
  if (!parameters.select) return std::nullopt;
  auto selector = Selector::parse(*parameters.select);
  if (!selector) return std::nullopt;
  return std::move(*selector);
}

// Without a selector the result is one match holding the root, so a check can loop over matches
// the same way in both cases. A file with no root yields no matches.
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
  // The whole batch is prepared before the loop below asks for the status of single files, so this
  // call has to stay ahead of it.
  checker.context.facts->prepareGitStatus(paths, true);

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    const GitFileStatus status = checker.context.facts->gitStatus(file->file.path);
    // A tracked file is reported whatever its `ignored` flag says; an untracked one only when it
    // is not ignored. Other kinds give no hit.
    if (status.kind == GitFileStatus::Kind::tracked) {
      hits.push_back(fileHit(*file, {{"detail", "it is committed to git"}}));
    } else if (status.kind == GitFileStatus::Kind::untracked && !status.ignored) {
      hits.push_back(fileHit(*file, {{"detail", "it isn't covered by .gitignore"}}));
    }
  }
  return hits;
}

// Being selected is itself the finding, so each file gives one hit and its contents are not read.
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
      // Points at the key where the match has a key location, otherwise at the matched node.
      hits.push_back(Hit{file->file.path,
                         match.keyLocation.value_or(match.node->location()),
                         {{"key", displayPath(match.path)}, {"to", to}, {"value", match.node->value.plainText()}}});
    }
  }
  return hits;
}

// A block of settings that closes the file: lines naming one of the rule's
// settings (`name: value`, at the start of the line), perhaps opened by a
// `---` line, closed by a `---` line with nothing but blank space after it.
// The block counts when something other than settings stands before it; one
// that starts the file is the front matter itself. Read from the end, line by
// line, so a long file costs one pass over its last lines.
std::vector<Hit> checkFrontMatterAtEnd(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& parameters = checker.params();
  if (!parameters.keys || parameters.keys->empty()) return {};
  const std::vector<std::string>& names = *parameters.keys;
  auto isSetting = [&](std::string_view line) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      // The name must be followed by a colon, with only spaces or tabs between: for `name`, both
      // `name: x` and `name : x` count, but `names: x` does not.
      if (!line.starts_with(name)) return false;
      const std::size_t colon = line.find_first_not_of(" \t", name.size());
      return colon != std::string_view::npos && line[colon] == ':';
    });
  };
  auto isFence = [](std::string_view line) {
    if (!line.starts_with("---")) return false;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line.find_first_not_of(" \t", 3) == std::string_view::npos;
  };

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    const std::string_view text = file->file.contents;
    // The closing `---`: after it only blank space; before it a line feed.
    const std::size_t end = text.find_last_not_of(" \t\r\n\f\v");
    // The `end < 3` test must come before the subtractions, which would wrap around on an unsigned
    // index. It also drops a text that is only `---`, which has no line above it.
    if (end == std::string_view::npos || end < 3 || text.substr(end - 2, 3) != "---" || text[end - 3] != '\n') continue;
    std::size_t lineEnd = end - 3;  // the line feed that ends the line above the closing `---`
    std::optional<std::size_t> blockStart;
    while (true) {
      // With `lineEnd` at 0, `lineEnd - 1` would wrap and `rfind` would search from the end of the
      // text, so that case is handled apart.
      const std::size_t previousFeed = lineEnd == 0 ? std::string_view::npos : text.rfind('\n', lineEnd - 1);
      const std::size_t lineStart = previousFeed == std::string_view::npos ? 0 : previousFeed + 1;
      const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
      if (isSetting(line)) {
        blockStart = lineStart;
        // At the start of the text `previousFeed` is `npos` and must not become `lineEnd`.
        if (lineStart == 0) break;
        lineEnd = previousFeed;
        continue;
      }
      // The line above the settings: an opening `---` starts the block with
      // it, anything else ends the block below it.
      if (blockStart && isFence(line)) blockStart = lineStart;
      break;
    }
    if (!blockStart || *blockStart == 0) continue;
    // A line feed is sure to be found, because the one before the closing `---` lies after the
    // block's start.
    const std::size_t lineEndOfStart = text.find('\n', *blockStart);
    const auto line =
        static_cast<int64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*blockStart), '\n')) +
        1;
    hits.push_back(fileHit(*file, {{"value", std::string(text.substr(*blockStart, lineEndOfStart - *blockStart))}}));
    hits.back().location = SourceLocation{line, 1};
  }
  return hits;
}

}  // namespace

namespace {

// Whether one of `beside` (paths relative to the file's folder) is there.
bool hasBeside(const FactProvider& facts, std::string_view path, const std::vector<std::string>& beside) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string folder(path.substr(0, slash + 1));
  return std::any_of(beside.begin(), beside.end(), [&](const std::string& relative) {
    // Anything but `missing` counts as there. For `a/b/c.json` and the entry `d.toml`, the path
    // asked about is `a/b/d.toml`.
    return facts.fileStatus(folder + relative).kind != FileStatus::Kind::missing;
  });
}

}  // namespace

// Filtering happens before the dispatch, so checks that compare files with each other never see
// the skipped ones either. An empty `skipBeside` list filters nothing.
std::vector<Hit> Checker::run(const std::vector<const ParsedFile*>& selected) const {
  if (const auto& beside = params().skipBeside; beside && !beside->empty()) {
    std::vector<const ParsedFile*> kept;
    for (const ParsedFile* file : selected) {
      if (!hasBeside(*context.facts, file->file.path, *beside)) kept.push_back(file);
    }
    return runOn(kept);
  }
  return runOn(selected);
}

std::vector<Hit> Checker::runOn(const std::vector<const ParsedFile*>& selected) const {
  // There is no `default`, which lets compilers warn when a new `CheckType` has no case here. A
  // value outside the listed cases falls through to an empty result.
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
    case CheckType::frontMatterAtEnd: return checkFrontMatterAtEnd(*this, selected);
  }
  return {};
}

}  // namespace lanternwick
