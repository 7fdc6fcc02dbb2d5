#pragma once

// What the agents are set up with, across every tool: MCP servers, hooks,
// skills, subagents and instruction files, each tied to the configuration
// file (and, for servers and hooks, the line) it comes from.
//
// Built once per configuration check from the texts the check already read:
// nothing is read from disk here. Where a tool keeps its servers and hooks
// comes from the tool's inventory selectors in the rule pack; skills,
// subagents and instruction files are told by the kind of their path.

#include "LanternwickKit/Config/MCPDefinition.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/RulePack/SourceFile.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct Inventory {
  // One server entry of one tool in one file.
  struct MCPServer {
    std::string name;    // the key it is defined under (an array element: its array's key); "?" without one
    std::string tool;    // the tool whose inventory selectors found it
    std::string target;  // address or command line, secrets masked
    std::string path;
    int64_t line = 1;  // of its key; of its value when it has no key position
    // The project it is set up for: the one whose own file holds it, or a
    // per-project section's of the user's own state file; absent otherwise.
    std::optional<std::string> project;
    // Read from a file of `project` (never from a key a file names): what
    // it runs is the project's word, not the user's.
    bool fromProjectFile = false;
    MCPDefinition definition;

    bool operator==(const MCPServer&) const = default;

    // "tool|path|project|name": what check results and lists key it by.
    std::string id() const;
  };

  // One hook command.
  struct Hook {
    std::string event;
    std::string command;  // as written
    std::string tool;
    std::string path;
    int64_t line = 1;  // of the command text

    bool operator==(const Hook&) const = default;

    // "tool|path|line|command".
    std::string id() const;
  };

  // One skill, subagent or instruction file.
  struct Item {
    std::string name;
    std::string detail;  // a description, or an instruction file's line count ("3 lines", "Empty")
    std::vector<std::string> tools;
    std::string path;  // also the item's id

    bool operator==(const Item&) const = default;

    const std::string& id() const { return path; }
  };

  std::vector<MCPServer> mcpServers;  // by name, then tool
  std::vector<Hook> hooks;            // by tool, then event, then path
  std::vector<Item> skills;           // the three item lists in a file browser's order of names
  std::vector<Item> subagents;
  std::vector<Item> instructions;

  bool isEmpty() const;

  // How many files `collect` looks at side by side.
  static constexpr std::size_t collectThreads = 4;

  // The inventory of the files, in the order the check read them, with the
  // kind of every discovered path. Never fails: a file that doesn't parse, a
  // tool the pack doesn't know and a selector that doesn't compile are passed
  // over.
  static Inventory collect(const std::vector<SourceFile>& files, const std::map<std::string, PathKind>& kinds,
                           const RulePack& pack);

  // The same for files the rule engine has parsed already.
  static Inventory collect(const std::vector<ParsedFile>& files, const std::map<std::string, PathKind>& kinds,
                           const RulePack& pack);

  // The pack's inventory selectors, each compiled once. Read-only once made,
  // so one value serves files looked at side by side, and every collection
  // with the same pack.
  class Selectors {
   public:
    explicit Selectors(const RulePack& pack);
    // The selector, or nothing when its text doesn't compile.
    const Selector* get(const std::string& text) const;

   private:
    std::map<std::string, std::optional<Selector>> compiled_;
  };

  // What one file adds, unsorted, for a caller that looks at files as it
  // parses them; `kind` is its path's kind, when it was discovered.
  static Inventory collectFile(const SourceFile& file, const std::expected<ParsedDocument, ParseError>& parsed,
                               std::optional<PathKind> kind, const RulePack& pack, const Selectors& selectors);

  // The files' parts joined in the files' order and sorted: what `collect`
  // gives for the same files.
  static Inventory joined(std::vector<Inventory> parts);

  // The one line a server entry shows: its masked address, or its command
  // line with secret arguments, query values, tokens and authorization
  // values replaced by "…".
  static std::string targetText(const Value& entry);

  // One text with its secret parts replaced by "…", or unchanged.
  static std::string maskValue(std::string_view value);

  // The lists masking works from, shared with every other masked text.
  static constexpr const auto& secretArgumentFlags = lanternwick::secretArgumentFlags;
  static constexpr const auto& secretQueryWords = secretNameWords;
  static constexpr const auto& tokenPrefixes = lanternwick::tokenPrefixes;
};

}  // namespace lanternwick
