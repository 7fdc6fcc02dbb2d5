#pragma once

// The rule engine: turns a set of configuration files into sorted findings.
// One evaluation parses every file once, runs each rule of the pack over the
// files its globs select (when the tool's installed version lies in the rule's
// range), lets the rule's check turn files into hits, fills the rule's message
// and fix from each hit, drops repeated findings and sorts them.
//
// Everything is held by reference while an evaluation runs: the pack, its
// rules and the parsed files are never copied per rule. The engine reads no
// files and starts nothing; it learns about the machine only through the
// context's `FactProvider`.

#include "RuleEngine/Document/ParseError.hpp"
#include "RuleEngine/Engine/Checker.hpp"
#include "RuleEngine/Engine/FactProvider.hpp"
#include "RuleEngine/RulePack/Finding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/RulePack/SourceFile.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// What an evaluation runs against.
struct EvaluationContext {
  // The user's home folder; "~" in the rules' file globs stands for it.
  std::string home;
  // The installed version of each tool the caller could find, by tool id; a
  // tool without an entry has an unknown version.
  std::map<std::string, SemVer> toolVersions;
  // The machine's answers about files, commands and git. Never null: a context
  // made without facts knows nothing (`NoFacts`).
  std::shared_ptr<const FactProvider> facts = std::make_shared<NoFacts>();
};

// Which files each rule of a pack selects by its globs: for each rule, in
// the pack's order, the indexes of the files it selects, ascending. Globs
// look at paths alone, so a caller may select while it still reads the files.
struct FileSelection {
  std::vector<std::vector<std::size_t>> byRule;

  // The same selection over fewer files, in the same order: `moved[i]` is
  // where file i went, or `dropped`.
  static constexpr std::size_t dropped = static_cast<std::size_t>(-1);
  FileSelection moved(const std::vector<std::size_t>& moved) const;
};

// Evaluates the rules of one pack. A plain value made for each use; the pack
// must outlive it.
struct RuleEngine {
  const RulePack& pack;

  // Parses one file by its format (told from its path when absent): JSON,
  // JSON with comments and TOML give a tree, Markdown and ".mdc" files a
  // document with front matter, anything else plain text.
  [[nodiscard]] static std::expected<ParsedDocument, ParseError> parse(const SourceFile& file);

  // Runs the pack's rules over the files, in pack order, and returns the
  // findings without repeats, sorted. Without `ruleIDs` every rule runs; with
  // a set only the rules whose id it holds (none for an empty set). Takes the
  // files by value so a caller can move them in rather than copy their texts.
  std::vector<Finding> evaluate(std::vector<SourceFile> files, const EvaluationContext& context,
                                const std::optional<std::set<std::string>>& ruleIDs = std::nullopt) const;

  // The same over files parsed already (with `parse`), for a caller that
  // reads the parsed documents for more than the rules.
  std::vector<Finding> evaluate(const std::vector<ParsedFile>& files, const EvaluationContext& context,
                                const std::optional<std::set<std::string>>& ruleIDs = std::nullopt) const;

  // The files each rule's globs select among `paths` ("~" in a glob is
  // `home`); with `ruleIDs`, other rules select nothing.
  FileSelection select(const std::vector<std::string_view>& paths, const std::string& home,
                       const std::optional<std::set<std::string>>& ruleIDs = std::nullopt) const;

  // The same with the files selected beforehand: `selection` was made (with
  // `select`, and `moved` if need be) from the paths of `files`, in order.
  std::vector<Finding> evaluate(const std::vector<ParsedFile>& files, const FileSelection& selection,
                                const EvaluationContext& context,
                                const std::optional<std::set<std::string>>& ruleIDs = std::nullopt) const;
};

}  // namespace lanternwick
