#pragma once

// What the checks work with: the parsed files of an evaluation, the hits a
// check reports, and the rule being evaluated with everything it may read.

#include "RuleEngine/Document/FrontMatterParser.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/ParseError.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "RuleEngine/RulePack/Rule.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/RulePack/SourceFile.hpp"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lanternwick {

struct EvaluationContext;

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
  // The check could not finish on this file (a pattern ran out of time): the
  // engine reports that in its own words instead of the rule's message.
  bool unfinished = false;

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

 private:
  // `run` once the files the rule passes over (`skipBeside`) are left out.
  std::vector<Hit> runOn(const std::vector<const ParsedFile*>& selected) const;
};

}  // namespace lanternwick
