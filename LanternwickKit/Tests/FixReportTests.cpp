#include "LanternwickKit/Config/FixReport.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

SemVer version(const char* text) { return *SemVer::parse(text); }

std::string toolName(const std::string& id) {
  if (id == "any") return "Any tool";
  return "Tool " + id;
}

Finding finding(std::string tool, std::string path, int64_t line, std::string message) {
  Finding f;
  f.ruleID = "mcp-secret";
  f.tool = std::move(tool);
  f.severity = Severity::warning;
  f.title = "Secret in an MCP server";
  f.path = std::move(path);
  f.line = line;
  f.message = std::move(message);
  f.fix = "Move it to an environment variable.";
  return f;
}

TEST(FixReportTests, MasksSecretLookingValues) {
  struct Case {
    std::string line;
    std::string masked;
  };
  const std::vector<Case> cases = {
      {R"(    "apiKey": "abc123",)", R"(    "apiKey": "…",)"},
      {R"(  "apiKey": {"from": "env"})", R"(  "apiKey": {"from": "env"})"},
      {R"(  "apiKey": [1, 2])", R"(  "apiKey": [1, 2])"},
      {R"(  "apiKey": "",)", R"(  "apiKey": "",)"},
      {R"(  "api key": "abc")", R"(  "api key": "…")"},
      {"design = \"flat\"", "design = \"…\""},
      {"MONKEY=banana", "MONKEY= \"…\""},
      {"token: x1", "token: \"…\""},
      {"name: demo", "name: demo"},
      {"no separator here", "no separator here"},
      {"url: https://host/a?token=abc&x=1", "url: https://host/a?token=%E2%80%A6&x=1"},
      {"see https://h/p?x=1&api_key=s3cr3t\"", "see https://h/p?x=1&api_key=%E2%80%A6\""},
      {"Authorization Bearer abcdefg", "Authorization Bearer …"},
      {"Authorization Bearer abcdefgh", "Authorization Bearer …"},
      {"curl -H 'Authorization: bearer ABCDEFGHIJ'", "curl -H 'Authorization: bearer …'"},
      {"run with sk-ant-abcdef1234 now",
       "run with sk-…"
       " now"},
      {"tokens ghp_abcdef and xghp_abcdef, AKIAABCDEFGHIJ", "tokens ghp_… and xghp_…, AKIA…"},
      {"sk-abc is short", "sk-a… is short"},
      {"DATABASE_URL=postgres://admin:hunter2@db:5432/app", "DATABASE_URL=postgres://admin:…@db:5432/app"},
      {R"("url": "redis://:p@ss:word@cache/0")", R"("url": "redis://:…@cache/0")"},
      {"https://user@host/path", "https://user@host/path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FixReport::maskSecrets(c.line), c.masked);
  }
}

// The write-up's lines go through the masker every other shown text uses:
// shapes only that masker knew once went out unmasked under "values are
// masked".
TEST(FixReportTests, MasksWhatTheEnginesMaskerMasks) {
  struct Case {
    std::string line;
    std::string masked;
  };
  const std::vector<Case> cases = {
      {R"(  "args": ["-y", "server", "--api-key", "abcd1234efgh5678ijkl"],)",
       R"(  "args": ["-y", "server", "--api-key", "…"],)"},
      {R"(args = ["--token","abcd1234efgh5678ijkl"])", R"(args = ["--token","…"])"},
      {R"(args = ['--access-token', 'abcd1234efgh5678ijkl'])", R"(args = ['--access-token', '…'])"},
      {R"(  "command": "serve --token abcd1234efgh5678ijkl")", R"(  "command": "serve --token …")"},
      {R"(  "url": "https://x.test/mcp?key=abcd1234&page=2")", R"(  "url": "https://x.test/mcp?key=%E2%80%A6&page=2")"},
      {"export GOOGLE=AIzaSyA1234567890abcdefghijklmnopqrstuv", "export GOOGLE=AIza…"},
      {R"(  "args": ["--header", "X-Api-Key: abcd1234efgh"])", R"(  "args": ["--header", "X-Api-Key:…"])"},
      {R"(  "args": ["--verbose", "abcd1234efgh5678ijkl"])", R"(  "args": ["--verbose", "abcd1234efgh5678ijkl"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FixReport::maskSecrets(c.line), c.masked);
  }
}

// A finding about a secret points at it: the write-up shows none of it, in
// its message, its excerpt (by the finding's place, whatever the secret looks
// like) or an array written one element per line.
TEST(FixReportTests, TheWriteUpNeverShowsTheSecretItIsAbout) {
  struct Case {
    std::string name;
    std::string text;
    int64_t line;
    int64_t column;
    std::string secret;
  };
  const std::vector<Case> cases = {
      {"flag and value in one array", "{\n  \"args\": [\"--token\", \"q9w8e7r6t5y4u3i2o1p0\"]\n}", 2, 24,
       "q9w8e7r6t5y4u3i2o1p0"},
      {"value on the line after its flag", "{\n  \"args\": [\n    \"--api-key\",\n    \"q9w8e7r6t5y4u3i2o1p0\"\n  ]\n}",
       4, 6, "q9w8e7r6t5y4u3i2o1p0"},
      {"a value of no known shape, masked by its place", "{\n  \"env\": {\"X\": \"q9w8e7r6t5y4u3i2o1p0\"}\n}", 2, 17,
       "q9w8e7r6t5y4u3i2o1p0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Finding found =
        finding("any", "/p/.mcp.json", c.line, "A credential that starts `q9w8e7r6…` is in a file git tracks.");
    found.ruleID = "generic-secret-in-tracked-config";
    found.column = c.column;
    const std::string report = FixReport{}.render({found}, {{"/p/.mcp.json", c.text}}, {}, std::nullopt, toolName);
    EXPECT_EQ(report.find(c.secret), std::string::npos) << report;
    EXPECT_NE(report.find("Secret-looking values in the lines above are masked."), std::string::npos);
  }
}

TEST(FixReportTests, ExcerptsAreNumberedMarkedAndMasked) {
  const std::string tenLines = "1\n2\n3\n4\n5\n6\n7\n8\n\"token\": \"x\"\n10\n11\n12\n";
  struct Case {
    std::string name;
    std::string text;
    int64_t line;
    std::optional<std::string> excerpt;
  };
  const std::vector<Case> cases = {
      {"first line of two", "a\nb", 1, "> 1 | a\n  2 | b"},
      {"widths follow the last shown line", tenLines, 10,
       "   7 | 7\n   8 | 8\n   9 | \"token\": \"…\"\n> 10 | 10\n  11 | 11\n  12 | 12\n  13 | "},
      {"one-digit line among two-digit ones", tenLines, 9,
       "   6 | 6\n   7 | 7\n   8 | 8\n>  9 | \"token\": \"…\"\n  10 | 10\n  11 | 11\n  12 | 12"},
      {"a carriage return before a line feed splits nothing", "a\r\nb\nc", 2, "  1 | a\r\nb\n> 2 | c"},
      {"line 0", "a", 0, std::nullopt},
      {"past the end", "a\nb", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FixReport::excerpt(c.text, c.line, 3), c.excerpt);
  }
}

TEST(FixReportTests, FenceLanguageFollowsTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/p/settings.json", "json"}, {"/p/config.TOML", "toml"},  {"/p/a.yml", "yaml"}, {"/p/a.yaml", "yaml"},
      {"/p/README.MD", "markdown"}, {"/p/rule.mdc", "markdown"}, {"/p/hook.sh", "sh"}, {"/p/Makefile", ""},
      {"/p.d/noext", ""},           {"/p/a.jsonc", ""},
  };
  for (const auto& [path, language] : cases) EXPECT_EQ(FixReport::fenceLanguage(path), language) << path;
}

TEST(FixReportTests, OneFindingWithEverything) {
  Finding only = finding("claude", "/p/.mcp.json", 2, "Server `db` connects to postgres://me:hunter2@db/app.");
  only.severity = Severity::error;
  only.changedIn = "1.2.0";
  only.source = "https://docs.example/mcp";
  only.fix = "Set DB_URL=postgres://me:hunter2@db/app in the environment instead.";
  const std::string text = "{\n  \"url\": \"postgres://me:hunter2@db/app\"\n}";
  const std::string report =
      FixReport{}.render({only}, {{"/p/.mcp.json", text}}, {{"claude", version("1.3.0")}}, "2026.12.1", toolName);
  EXPECT_EQ(report,
            "## Secret in an MCP server\n"
            "\n"
            "Severity: error. Tool: Tool claude. Installed: Tool claude 1.3.0.\n"
            "\n"
            "### Where\n"
            "\n"
            "`/p/.mcp.json`, line 2\n"
            "\n"
            "Server `db` connects to postgres://me:…@db/app.\n"
            "\n"
            "This changed in Tool claude 1.2.0.\n"
            "\n"
            "```json\n"
            "  1 | {\n"
            "> 2 |   \"url\": \"postgres://me:…@db/app\"\n"
            "  3 | }\n"
            "```\n"
            "\n"
            "### How to fix it\n"
            "\n"
            "Set DB_URL=postgres://me:…@db/app in the environment instead.\n"
            "\n"
            "Source: https://docs.example/mcp\n"
            "\n"
            "Found by Lanternwick, rule `mcp-secret`, rule pack 2026.12.1. Secret-looking values in the lines above "
            "are masked.");
  EXPECT_EQ(report.find("hunter2"), std::string::npos);
}

TEST(FixReportTests, SeveralPlacesAndToolsWithoutPackVersion) {
  const std::vector<Finding> findings = {
      finding("any", "/p/a.toml", 1, "First."),
      finding("codex", "/p/b.json", 5, "Second, with the value on its own line:\ntoken: abc"),
      finding("any", "/p/missing.md", 1, "Third."),
  };
  const std::map<std::string, SemVer> installed = {
      {"gemini", version("0.9.0")}, {"codex", version("2.0.0")}, {"claude", version("1.0.0")}};
  const std::string report =
      FixReport{1}.render(findings, {{"/p/a.toml", "x = 1\ny = 2\nz = 3"}}, installed, std::nullopt, toolName);
  EXPECT_EQ(report,
            "## Secret in an MCP server\n"
            "\n"
            "Severity: warning. Tool: Any tool, Tool codex. Installed: Tool claude 1.0.0, Tool codex 2.0.0, "
            "Tool gemini 0.9.0, Tool codex 2.0.0.\n"
            "\n"
            "### Where (3 places)\n"
            "\n"
            "1. `/p/a.toml`, line 1\n"
            "\n"
            "First.\n"
            "\n"
            "```toml\n"
            "> 1 | x = 1\n"
            "  2 | y = 2\n"
            "```\n"
            "\n"
            "2. `/p/b.json`, line 5\n"
            "\n"
            "Second, with the value on its own line:\n"
            "token: \"…\"\n"
            "\n"
            "3. `/p/missing.md`, line 1\n"
            "\n"
            "Third.\n"
            "\n"
            "### How to fix it\n"
            "\n"
            "Move it to an environment variable.\n"
            "\n"
            "Found by Lanternwick, rule `mcp-secret`. Secret-looking values in the lines above are masked.");

  EXPECT_EQ(
      FixReport{}
          .render({finding("codex", "/p/b.json", 1, "m")}, {}, {{"claude", version("1.0.0")}}, std::nullopt, toolName)
          .find("\n\nSeverity: warning. Tool: Tool codex.\n\n### Where\n"),
      26u);
  EXPECT_EQ(FixReport{}.render({}, {}, installed, "1", toolName), "");
}

}  // namespace
}  // namespace lanternwick
