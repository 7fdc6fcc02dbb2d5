// Finding texts go to notifications, write-ups and CI annotations. Each case
// here is a configuration that once put a secret into a finding of the
// built-in pack: the rule must still report the file, and no message or fix
// may hold the secret.

#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// Both are plain strings put in front of the file names below; the test creates neither folder.
// The project lies below home.
constexpr std::string_view home = "/home/me";
constexpr std::string_view project = "/home/me/code/shop";

// The pack is decoded once, on the first call, and shared by all the cases. A decoding failure is
// recorded without stopping the test, and the empty pack then returned makes the cases fail with
// "reported nothing" as well.
const RulePack& builtInPack() {
  static const RulePack pack = [] {
    std::ifstream in(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto decoded = RulePack::decode(text.str());
    if (!decoded) {
      ADD_FAILURE() << "The built-in pack doesn't decode: " << decoded.error().message;
      return RulePack{};
    }
    return *decoded;
  }();
  return pack;
}

// The server text goes in as it stands, so it must be a complete JSON object. The name is always
// "svc", which lets two files define the same server.
std::string mcpServers(std::string_view server) { return R"({"mcpServers": {"svc": )" + std::string(server) + "}}"; }

// One server name with two definitions, one for each tool. The two arguments have to differ, or
// the rule that compares tools has nothing to report.
std::vector<SourceFile> serverInClaudeAndCursor(std::string_view claudeServer, std::string_view cursorServer) {
  return {SourceFile{std::string(home) + "/.claude.json", mcpServers(claudeServer), FileFormat::json, {"claude-code"}},
          SourceFile{std::string(home) + "/.cursor/mcp.json", mcpServers(cursorServer), FileFormat::jsonc, {"cursor"}}};
}

// The last field ties the file to its project; the files placed under home leave it out.
SourceFile claudeSettings(std::string_view contents) {
  return SourceFile{std::string(project) + "/.claude/settings.json",
                    std::string(contents),
                    FileFormat::json,
                    {"claude-code"},
                    std::string(project)};
}

TEST(FindingSecrets, NoFindingOfTheBuiltInPackRepeatsASecret) {
  struct Case {
    const char* name;
    std::vector<SourceFile> files;
    const char* rule;                  // must report the file
    std::vector<std::string> secrets;  // no part of a finding's text may hold these
    const char* shown = "";            // and the finding's message must hold this
  };
  // A secret that redaction might cut in the middle is listed in pieces. The key with slashes is
  // searched for as three parts, so a message that hides only the text up to the first slash still
  // fails. The unquoted TOML value may keep its first eight characters, "wJalrXUt", so its list
  // holds the whole value and the tail from "K7MDENG" on.
  const Case cases[] = {
      {"two-word access token flag",
       serverInClaudeAndCursor(
           R"({"command": "npx", "args": ["-y", "srv", "--access-token", "sbp_1a2b3c4d5e6f7a8b9c0d"]})",
           R"({"command": "npx", "args": ["-y", "srv@2", "--access-token", "sbp_1a2b3c4d5e6f7a8b9c0d"]})"),
       "mcp-server-differs-across-tools",
       {"sbp_1a2b3c4d5e6f7a8b9c0d"},
       "--access-token …"},
      {"auth token, client secret and upper-case key flags",
       serverInClaudeAndCursor(
           R"({"command": "srv", "args": ["--auth-token", "tokAAAA1111", "--client-secret", "cliBBBB2222", "--API-KEY", "keyCCCC3333"]})",
           R"({"command": "srv", "args": ["--port", "1"]})"),
       "mcp-server-differs-across-tools",
       {"tokAAAA1111", "cliBBBB2222", "keyCCCC3333"},
       "--API-KEY …"},
      {"JSON object argument",
       serverInClaudeAndCursor(
           R"({"command": "srv", "args": ["--config", "{\"braveApiKey\":\"BSAq9w8e7r6t5y4u3i2o\"}"]})",
           R"({"command": "srv", "args": []})"),
       "mcp-server-differs-across-tools",
       {"BSAq9w8e7r6t5y4u3i2o"},
       R"({"braveApiKey":"…"})"},
      {"hook command starting with an assignment whose value holds a slash",
       {claudeSettings(R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command":
           "AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY ./deploy.sh"}]}]}})")},
       "claude-hook-command-missing",
       {"wJalrXUtnFEMI", "K7MDENG", "bPxRfiCYEXAMPLEKEY"},
       "`./deploy.sh` doesn't exist"},
      {"MCP command starting with an assignment",
       {SourceFile{std::string(project) + "/.mcp.json",
                   mcpServers(R"({"command": "OPENAI_API_KEY=sk-proj-Zx9Yw8Vu7Ts6Rq5Po4 npx", "args": ["srv"]})"),
                   FileFormat::json,
                   {"claude-code"},
                   std::string(project)}},
       "mcp-command-not-found",
       {"Zx9Yw8Vu7Ts6Rq5Po4"},
       "OPENAI_API_KEY=…"},
      {"permission rule holding an authorization header",
       {claudeSettings(
           R"json({"permissions": {"allow": ["Bash(curl -H \"Authorization: Bearer abcXYZ123secret456\" https://x.test/*)"]}})json")},
       "claude-bash-rule-space-wildcard",
       {"abcXYZ123secret456"},
       "Authorization: Bearer …"},
      {"TOML value without quotes",
       {SourceFile{std::string(home) + "/.codex/config.toml",
                   "model = \"o3\"\napi_key = wJyeqLIggYEUTN2FUFGXeXuUrwII\n",
                   FileFormat::toml,
                   {"codex"}}},
       "codex-config-unreadable",
       {"K7MDENGbPxRfiCY", "wJyeqLIggYEUTN2FUFGXeXuUrwII"},
       "\"wJalrXUt…\""},
  };

  // Context and facts are new for each case, so nothing recorded in one case reaches the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvaluationContext context;
    context.home = std::string(home);
    context.facts = std::make_shared<RecordingFacts>();
    // The whole pack runs, not just the rule named in the case, since another rule may quote the
    // same line of the file.
    const std::vector<Finding> findings = RuleEngine{builtInPack()}.evaluate(c.files, context);

    bool reported = false;
    // The secrets are looked for in the findings of every rule that fired. The search is for a
    // substring, so a secret inside a longer quotation counts too.
    for (const Finding& finding : findings) {
      for (const std::string& secret : c.secrets) {
        EXPECT_EQ(finding.message.find(secret), std::string::npos) << finding.ruleID << ": " << finding.message;
        EXPECT_EQ(finding.fix.find(secret), std::string::npos) << finding.ruleID << ": " << finding.fix;
      }
      if (finding.ruleID == c.rule) {
        reported = true;
        // The message must still show the harmless part, such as the flag before "…". A message
        // that dropped the whole argument would hold no secret but would tell the reader too
        // little.
        EXPECT_NE(finding.message.find(c.shown), std::string::npos) << finding.message;
      }
    }
    // Without this a rule that stayed silent would pass, because the loop above would have no text
    // of its to search.
    EXPECT_TRUE(reported) << c.rule << " reported nothing";
  }
}

}  // namespace
}  // namespace lanternwick
