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

#include "RuleEngine/Document/FrontMatterParser.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/ParseError.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "RuleEngine/Engine/FactProvider.hpp"
#include "RuleEngine/RulePack/Finding.hpp"
#include "RuleEngine/RulePack/Rule.hpp"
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
#include <variant>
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

// The parsed form of one file: a tree (JSON, JSON with comments, TOML), a
// Markdown document with its front matter, or plain text whose text stays in
// its `SourceFile`.
struct ParsedDocument {
  struct Text {
    bool operator==(const Text&) const = default;
  };

  std::variant<Node, MarkdownDocument, Text> content = Text{};

  bool operator==(const ParsedDocument&) const = default;

  // The tree of a JSON or TOML file, the front matter of a Markdown file, or
  // null (plain text, Markdown without front matter). The checks start here.
  const Node* root() const;

  const Node* tree() const { return std::get_if<Node>(&content); }
  const MarkdownDocument* markdown() const { return std::get_if<MarkdownDocument>(&content); }
  bool isText() const { return std::holds_alternative<Text>(content); }
};

// One input file with what parsing it gave; a file that failed to parse stays
// in the evaluation with its error.
struct ParsedFile {
  SourceFile file;
  std::expected<ParsedDocument, ParseError> result;

  bool operator==(const ParsedFile&) const = default;

  // The document's root, or null when the file did not parse or has none.
  const Node* root() const { return result ? result->root() : nullptr; }
};

// One place where a check found its problem, with the values the rule's
// message and fix templates may name.
struct Hit {
  std::string path;
  SourceLocation location;
  std::map<std::string, std::string> values;

  bool operator==(const Hit&) const = default;
};

// One rule being evaluated. Holds everything by reference: the rule, the
// pack, the context and every parsed file of the evaluation (whether or not
// the rule selected it) outlive the checker.
struct Checker {
  const Rule& rule;
  const RulePack& pack;
  const EvaluationContext& context;
  const std::vector<ParsedFile>& all;

  // Runs the rule's check over the files the rule selected, in order; the
  // hits come back in file order.
  std::vector<Hit> run(const std::vector<const ParsedFile*>& selected) const;

  // The rule's parameters, or a set with every parameter absent.
  const RuleParams& params() const;

  // The rule's `select` read as a selector; absent when there is none or it
  // does not parse. Read it once per rule and hand it to `targets`.
  std::optional<Selector> selectSelector() const;

  // The places of a file the rule looks at: nothing without a document root;
  // the matches of `select` on the root; or the root itself (empty path, no
  // key) when there is no usable `select`.
  static std::vector<Selector::Match> targets(const ParsedFile& file, const std::optional<Selector>& select);
  std::vector<Selector::Match> targets(const ParsedFile& file) const { return targets(file, selectSelector()); }
};

// The file name of a path: the text after its last "/", or the whole path.
std::string_view fileNameOfPath(std::string_view path);

// Fills a message or fix template from a hit's values. "{name}" becomes the
// value of that name (or nothing); "[[ ... ]]" is kept, without its brackets,
// only when every "{...}" inside it names a value that is present and not
// empty. Inserted values are never filled again.
std::string fillTemplate(std::string_view templateText, const std::map<std::string, std::string>& values);

// Evaluates the rules of one pack. A plain value made for each use; the pack
// must outlive it.
struct RuleEngine {
  const RulePack& pack;

  // Parses one file by its format (told from its path when absent): JSON,
  // JSON with comments and TOML give a tree, Markdown and ".mdc" files a
  // document with front matter, anything else plain text.
  static std::expected<ParsedDocument, ParseError> parse(const SourceFile& file);

  // Runs the pack's rules over the files, in pack order, and returns the
  // findings without repeats, sorted. Without `ruleIDs` every rule runs; with
  // a set only the rules whose id it holds (none for an empty set). Takes the
  // files by value so a caller can move them in rather than copy their texts.
  std::vector<Finding> evaluate(std::vector<SourceFile> files, const EvaluationContext& context,
                                const std::optional<std::set<std::string>>& ruleIDs = std::nullopt) const;
};

}  // namespace lanternwick
