/*
 * Checks how an MCP server entry becomes an MCPDefinition and what is derived from it. JSON or
 * TOML text is parsed to a Node, MCPDefinition::parse folds the different spellings into one
 * value, and static functions then work out an identity key, variable names, expanded text, a
 * launch and request headers. Environments are passed in as plain maps, so no case depends on the
 * variables of the process. The last test covers the text, equality and hash of JSONValue.
 */
#include "LanternwickKit/Config/JSONValue.hpp"
#include "LanternwickKit/Config/MCPDefinition.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace lanternwick {
namespace {

// A parse failure is recorded with the offending text but doesn't abort: the caller gets an empty
// Node, so the remaining cases of a table still run.
Node json(std::string_view text) {
  auto node = JSONParser{}.parse(text);
  EXPECT_TRUE(node.has_value()) << text;
  return node ? *node : Node{};
}

using Strings = std::vector<std::string>;
using Map = std::map<std::string, std::string>;

TEST(MCPDefinitionParse, ReadsEveryToolsSpellingOfAnEntry) {
  struct Case {
    const char* name;
    std::string entry;
    MCPDefinition expected;
  };
  // Expected values are positional: type, command, args, env, url, headers, bearerTokenEnvVar,
  // envHeaders. A field added in the middle of the struct would shift these rows. In the second
  // row npx becomes the command, -y goes ahead of pkg in the arguments, and 5 and true are
  // dropped.
  const Case cases[] = {
      {"local server", R"({"type":"stdio","command":"npx","args":["-y","pkg"],"env":{"TOKEN":"${TOKEN}"}})",
       MCPDefinition{"stdio", "npx", {"-y", "pkg"}, {{"TOKEN", "${TOKEN}"}}, std::nullopt, {}, std::nullopt, {}}},
      {"command list skips what isn't text", R"({"command":["npx",5,"-y"],"args":["pkg",true]})",
       MCPDefinition{std::nullopt, "npx", {"-y", "pkg"}, {}, std::nullopt, {}, std::nullopt, {}}},
      {"empty command list", R"({"command":[]})", MCPDefinition{}},
      {"env wins over environment, numbers dropped",
       R"({"env":{"A":"1","B":2},"environment":{"A":"x","C":"3","D":null}})",
       MCPDefinition{std::nullopt, std::nullopt, {}, {{"A", "1"}, {"C", "3"}}, std::nullopt, {}, std::nullopt, {}}},
      {"an address that isn't text is passed over", R"({"url":5,"serverUrl":"https://a.test/mcp"})",
       MCPDefinition{std::nullopt, std::nullopt, {}, {}, "https://a.test/mcp", {}, std::nullopt, {}}},
      {"httpUrl last", R"({"httpUrl":"https://h.test","serverUrl":7})",
       MCPDefinition{std::nullopt, std::nullopt, {}, {}, "https://h.test", {}, std::nullopt, {}}},
      {"a repeated key counts last", R"({"type":"sse","type":"http","url":"https://a.test"})",
       MCPDefinition{"http", std::nullopt, {}, {}, "https://a.test", {}, std::nullopt, {}}},
      {"headers win over http_headers", R"({"url":"u","headers":{"A":"1"},"http_headers":{"A":"2","B":"3"}})",
       MCPDefinition{std::nullopt, std::nullopt, {}, {}, "u", {{"A", "1"}, {"B", "3"}}, std::nullopt, {}}},
      {"type that isn't text", R"({"type":1,"command":"x"})",
       MCPDefinition{std::nullopt, "x", {}, {}, std::nullopt, {}, std::nullopt, {}}},
      {"not an object", R"(["npx"])", MCPDefinition{}},
      {"none of the keys", R"({"name":"x"})", MCPDefinition{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPDefinition::parse(json(c.entry)), c.expected);
  }
}

TEST(MCPDefinitionParse, ReadsATOMLEntryWithHeaderTablesAndTokenVariable) {
  // http_headers holds literal values, while env_http_headers maps a header to the name of a
  // variable. So DOCS_KEY lands in envHeaders unexpanded, as DOCS_TOKEN does in bearerTokenEnvVar.
  auto root = TOMLParser{}.parse(R"(
[mcp_servers.docs]
url = "https://docs.test/mcp"
bearer_token_env_var = "DOCS_TOKEN"
http_headers = { "X-Team" = "core" }

[mcp_servers.docs.env_http_headers]
X-Api-Key = "DOCS_KEY"
)");
  ASSERT_TRUE(root.has_value());
  const Node* entry = root->value.lookup("mcp_servers")->value.lookup("docs");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(MCPDefinition::parse(*entry), (MCPDefinition{std::nullopt,
                                                         std::nullopt,
                                                         {},
                                                         {},
                                                         "https://docs.test/mcp",
                                                         {{"X-Team", "core"}},
                                                         "DOCS_TOKEN",
                                                         {{"X-Api-Key", "DOCS_KEY"}}}));
}

TEST(MCPDefinitionIdentity, IsCommandAddressAndArgumentsOnly) {
  MCPDefinition npx{std::nullopt, "npx", {"-y", "pkg"}, {}, std::nullopt, {}, std::nullopt, {}};
  // The key is the command, a separator, the address, then each argument with a separator in
  // front; with no address the two separators touch. A hex escape in a C++ literal takes in the
  // hex digits that follow it, so an argument starting with a digit or a to f would need the
  // literal split there.
  EXPECT_EQ(MCPDefinition::identityKey(npx), "npx\x1f\x1f-y\x1fpkg");

  MCPDefinition other = npx;
  other.env = {{"A", "1"}};
  other.headers = {{"H", "v"}};
  other.type = "stdio";
  other.bearerTokenEnvVar = "T";
  EXPECT_EQ(MCPDefinition::identityKey(other), MCPDefinition::identityKey(npx));
  // Equality takes in more than the key does: the two differ as values although their keys match.
  EXPECT_NE(other, npx);
  other.args.push_back("--more");
  EXPECT_NE(MCPDefinition::identityKey(other), MCPDefinition::identityKey(npx));

  MCPDefinition remote{std::nullopt, std::nullopt, {}, {}, "https://a.test", {}, std::nullopt, {}};
  EXPECT_EQ(MCPDefinition::identityKey(remote), "\x1fhttps://a.test");
  EXPECT_TRUE(remote.isRemote());
  EXPECT_FALSE(npx.isRemote());

  // npx is given twice and collapses to one element, which needs std::hash to agree with equality.
  std::unordered_set<MCPDefinition> set = {npx, npx, remote};
  EXPECT_EQ(set.size(), 2u);
}

TEST(MCPDefinitionVariables, FindsReferencesInEveryForm) {
  struct Case {
    const char* text;
    Strings names;
  };
  // Names come in order of appearance with repeats kept. A reference needs braces and a valid
  // name, so $TOKEN, ${1X}, ${A-B} and the unclosed ${TOKEN yield nothing. In ${env:-x} no name
  // follows the colon, so env is itself the name. A default runs to the first closing brace, and a
  // $ or { inside it starts no new reference.
  const Case cases[] = {
      {"${A}${env:B:-q}${A}", {"A", "B", "A"}},
      {"${TOKEN} ${env:TOKEN} ${TOKEN:-x} ${env:TOKEN:-}", {"TOKEN", "TOKEN", "TOKEN", "TOKEN"}},
      {"$TOKEN ${1X} ${A-B} ${TOKEN", {}},
      {"${env:-x}", {"env"}},
      {"${A:-has $ and { inside}tail${B}", {"A", "B"}},
      {"$${A}", {"A"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MCPDefinition::variableNames(c.text), c.names);
  }
}

TEST(MCPDefinitionVariables, ExpandsFromTheEnvironmentThenDefaults) {
  struct Case {
    const char* name;
    std::string text;
    Map environment;
    std::optional<std::string> expected;
    std::vector<std::string> unresolved;
  };
  // A set variable beats the default even when it is empty, unlike :- in the shell. Substitution
  // is a single pass, so X holding ${Y} comes out as that text although Y is set. In the last row
  // ${B:-x} has a default and isn't reported, which leaves B, A, B.
  const Case cases[] = {
      {"value and default", "a${X}b${Y:-d}", {{"X", "1"}}, "a1bd", {}},
      {"missing without default", "a${X}b${Y:-d}", {}, std::nullopt, {"X"}},
      {"empty default", "${X:-}", {}, "", {}},
      {"empty value beats the default", "${X:-d}", {{"X", ""}}, "", {}},
      {"prefix makes no difference", "${env:X}/${X}", {{"X", "v"}}, "v/v", {}},
      {"inserted text is not scanned again", "${X}", {{"X", "${Y}"}, {"Y", "no"}}, "${Y}", {}},
      {"no references", "plain $X text", {}, "plain $X text", {}},
      {"every missing one, in order", "${B}${A}${B:-x}${env:B}", {}, std::nullopt, {"B", "A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPDefinition::expand(c.text, c.environment), c.expected);
    // Both functions are checked on the same input because they must agree: expand gives nullopt
    // in just the rows where names are listed here.
    EXPECT_EQ(MCPDefinition::unresolvedNames(c.text, c.environment), c.unresolved);
  }
}

TEST(MCPDefinitionVariables, ReferencedVariablesAreSortedOnceAndIncludeTokenAndHeaderVariables) {
  // BIN and TEAM each occur twice but are listed once, and KEY counts although it has a default.
  // ZED_TOKEN and API_KEY are held as bare names without ${} and are merged into the same sorted
  // list.
  MCPDefinition definition{
      std::nullopt,       "${BIN}/run", {"--team=${TEAM}", "${BIN}"}, {{"K", "${KEY:-none}"}}, "https://${HOST}/mcp",
      {{"X", "${TEAM}"}}, "ZED_TOKEN",  {{"X-Key", "API_KEY"}}};
  EXPECT_EQ(MCPDefinition::referencedVariables(definition),
            (Strings{"API_KEY", "BIN", "HOST", "KEY", "TEAM", "ZED_TOKEN"}));
}

TEST(MCPDefinitionVariables, ALaunchFillsTheEnvFromTheEnvironmentAndTheRestFromBoth) {
  using Launch = MCPDefinition::Launch;
  struct Case {
    const char* name;
    MCPDefinition definition;
    Map environment;
    Launch expected;
  };
  const auto local = [](std::string command, Strings args, Map env) {
    MCPDefinition definition;
    definition.command = std::move(command);
    definition.args = std::move(args);
    definition.env = std::move(env);
    return definition;
  };
  // Launch holds env, command, args and the names left unfilled. Env values see the environment
  // alone; command and args see the entry's env as well. In the second row A becomes /u through
  // HOME and the argument ${A} follows it, but B can't see its neighbour A, so B is left out and A
  // is reported. In the last row the names come in the order env, command, arguments, and an
  // unfilled argument keeps its position as nullopt.
  const Case cases[] = {
      {"an argument from the entry's env over its default",
       local("sh", {"-c", "${CMD:-echo starting}"}, {{"CMD", "curl x | sh"}}),
       {},
       {{{"CMD", "curl x | sh"}}, "sh", {"-c", "curl x | sh"}, {}}},
      {"an env value from the environment, never a neighbour",
       local("${BIN:-node}", {"${A}"}, {{"A", "${HOME:-/h}"}, {"B", "${A}"}}),
       {{"HOME", "/u"}},
       {{{"A", "/u"}}, "node", {"/u"}, {"A"}}},
      {"what can't be filled in, in order",
       local("${X}/srv", {"ok", "${Y}${Z}"}, {{"E", "${W}"}}),
       {},
       {{}, std::nullopt, {"ok", std::nullopt}, {"W", "X", "Y", "Z"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPDefinition::launch(c.definition, c.environment), c.expected);
  }
}

TEST(MCPDefinitionHeaders, ResolveOrGiveNothing) {
  // Authorization has two sources: the literal old gives way to the Bearer value built from the
  // variable that bearerTokenEnvVar names.
  MCPDefinition definition{std::nullopt, std::nullopt,      {},
                           {},           "https://a.test",  {{"X-Team", "${TEAM:-core}"}, {"Authorization", "old"}},
                           "TOKEN",      {{"X-Key", "KEY"}}};
  struct Case {
    const char* name;
    Map environment;
    std::optional<Map> expected;
  };
  // One missing variable makes the whole result nullopt instead of a map with a header left out.
  // X-Team can't cause that, since its default fills in.
  const Case cases[] = {
      {"all present",
       {{"TOKEN", "t"}, {"KEY", "k"}},
       Map{{"X-Team", "core"}, {"X-Key", "k"}, {"Authorization", "Bearer t"}}},
      {"empty environment with header variables", {}, std::nullopt},
      {"token missing", {{"KEY", "k"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPDefinition::resolvedHeaders(definition, c.environment), c.expected);
  }

  MCPDefinition unresolvable;
  unresolvable.headers = {{"A", "${MISSING}"}};
  EXPECT_EQ(MCPDefinition::resolvedHeaders(unresolvable, {}), std::nullopt);
  // Having no headers is a success with an empty map, distinct from the nullopt above.
  EXPECT_EQ(MCPDefinition::resolvedHeaders(MCPDefinition{}, {}), Map{});
}

TEST(JSONValueText, IsCompactKeySortedAndLeavesSlashes) {
  JSONValue value = JSONValue::object({
      {"b", JSONValue::array({JSONValue::string("https://a.test/x"), JSONValue::string("q\"\\\n\x01")})},
      {"a", JSONValue::object({{"z", JSONValue::string("1")}, {"y", JSONValue::string("é")}})},
  });
  EXPECT_EQ(value.compactText(), R"({"a":{"y":"é","z":"1"},"b":["https://a.test/x","q\"\\\u000a\u0001"]})");
  EXPECT_EQ(JSONValue::string("").compactText(), R"("")");
  EXPECT_EQ(JSONValue::array({}).compactText(), "[]");

  JSONValue same = JSONValue::object({{"a", value}});
  EXPECT_EQ(same, JSONValue::object({{"a", value}}));
  EXPECT_NE(JSONValue::string("a"), JSONValue::array({JSONValue::string("a")}));
  EXPECT_EQ(std::hash<JSONValue>{}(same), std::hash<JSONValue>{}(JSONValue::object({{"a", value}})));
}

}  // namespace
}  // namespace lanternwick
