#include "RuleEngine/Engine/SecretMasking.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

TEST(MaskSecretValue, HidesTheSecretPartsOfOneValue) {
  struct Case {
    const char* name;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {"authorization header", "Authorization: Bearer abc123", "Authorization: …"},
      {"authorization header without space", "authorization:xyz", "authorization: …"},
      {"bearer token", "Bearer abc123", "Bearer: …"},
      {"query key", "https://mcp.example.com/sse?api_key=abc123&page=2",
       "https://mcp.example.com/sse?api_key=%E2%80%A6&page=2"},
      {"query names are lower-cased", "https://x.test/?Api_Key=a&ACCESS_TOKEN=b&signature=c&Page=d#top",
       "https://x.test/?Api_Key=%E2%80%A6&ACCESS_TOKEN=%E2%80%A6&signature=%E2%80%A6&Page=d#top"},
      {"percent-encoded query name", "https://x.test/?api%5Fkey=abc", "https://x.test/?api%5Fkey=%E2%80%A6"},
      {"query without secrets", "https://x.test/?page=1&sort=name", "https://x.test/?page=1&sort=name"},
      {"password in the user part", "https://me:hunter2@db.test:5432/x", "https://me:…@db.test:5432/x"},
      {"user without password", "https://me@db.test/x", "https://me@db.test/x"},
      {"token as the user part", "https://ghs_16C7e42F292c6912E7710c838347Ae178B4a@github.com/o/r.git",
       "https://…@github.com/o/r.git"},
      {"AI-provider key", "sk-proj-abcdefghijklmnop", "sk-p…"},
      {"GitHub classic token", "ghp_abcdefghijklmnopqrstuvwxyz0123456789", "ghp_…"},
      {"GitHub fine-grained token", "github_pat_11ABCDEFG0123456789_abc", "gith…"},
      {"Slack token", "xoxb-1234-5678-abcdef", "xoxb…"},
      {"GitLab token", "glpat-abcdefghij0123456789", "glpa…"},
      {"AWS key id", "AKIAIOSFODNN7EXAMPLE", "AKIA…"},
      {"short token", "sk-abc", "sk-a…"},
      {"token holding a dot", "sk-abc.defghijklmnop", "sk-a…"},
      {"Google API key", "AIzaSyA1234567890abcdefghijklmnopqrstuv", "AIza…"},
      {"Google API key inside a word", "--key=AIzaSyA1234567890abcdefghij", "--key=…"},
      {"JSON web token", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
       "eyJh…"},
      {"JSON web token after a colon", "session:eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl", "session:eyJh…"},
      {"token already cut short for display", "sk-ant-a…", "sk-ant-a…"},
      {"API key header", "X-API-Key: abc123", "X-API-Key: …"},
      {"cookie header", "Cookie: session=abc; theme=dark", "Cookie: …"},
      {"API key header in one word", "X-Api-Key:abc123", "X-Api-Key: …"},
      {"JSON object by its keys", R"({"braveApiKey":"BSAabc123","region":"us","auth":{"token":42}})",
       R"({"braveApiKey":"…","region":"us","auth":{"token":…}})"},
      {"JSON object with spaces", R"({ "api_key" : "abc def", "name": "x" })", R"({ "api_key" : "…", "name": "x" })"},
      {"assignment whose value holds a slash", "AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
       "AWS_SECRET_ACCESS_KEY=…"},
      {"assignment before a program", "OPENAI_API_KEY=sk-abcdefghijklmnop npx", "OPENAI_API_KEY=… npx"},
      {"flag with its value", "--token=abc123", "--token=…"},
      {"header flag with its value", "--header=X-Api-Key:abc", "--header=X-Api-Key:…"},
      {"header flag with its value after a space", "--header=X-Api-Key: abc", "--header=X-Api-Key:… …"},
      {"secret assignment", "GITHUB_PERSONAL_ACCESS_TOKEN=ghp_abcdefghijklmnop", "GITHUB_PERSONAL_ACCESS_TOKEN=…"},
      {"secret option with its value", "--client-secret=s3cr3t", "--client-secret=…"},
      {"harmless assignment", "MODE=fast", "MODE=fast"},
      {"token inside a word", "--from=ghp_abcdefghijklmnop/x", "--from=ghp_…/x"},
      {"prefix inside a word is no token", "task-list-abcdefghijklmnop", "task-list-abcdefghijklmnop"},
      {"plain argument", "@modelcontextprotocol/server-filesystem", "@modelcontextprotocol/server-filesystem"},
      {"plain path", "/usr/local/bin/node", "/usr/local/bin/node"},
      {"command line in one text", "curl -H 'Authorization: Bearer abc' --token xyz https://x.test/?key=k",
       "curl -H 'Authorization: Bearer …' --token … https://x.test/?key=%E2%80%A6"},
      {"quoted header with a scheme in lower case", "curl -H 'Authorization: bearer ABCDEFGHIJ'",
       "curl -H 'Authorization: bearer …'"},
      {"quoted header without a scheme", "curl -H \"Authorization: ABCDEFGHIJ\" -s", "curl -H \"Authorization: …\" -s"},
      {"unquoted header after its flag", "curl -H Authorization: Basic dXNlcjpw x", "curl -H Authorization: Basic … x"},
      {"basic credentials after the header name", "echo Authorization: Basic dXNlcjpw done",
       "echo Authorization: Basic … done"},
      {"header standing alone in a command line", "curl -s X-API-Key: abc123 https://x.test",
       "curl -s X-API-Key: … https://x.test"},
      {"quoted cookie header to its closing quote", "curl -H 'Cookie: a=1; b=2' --fail https://x.test",
       "curl -H 'Cookie: … …' --fail https://x.test"},
      {"secret flag names in any case", "serve --API-KEY abc --access-token sbp_123 --port 80",
       "serve --API-KEY … --access-token … --port 80"},
      {"permission rule with a bearer header",
       R"(Bash(curl -H "Authorization: Bearer abc123" https://api.example.com/*))",
       R"(Bash(curl -H "Authorization: Bearer …" https://api.example.com/*))"},
      {"quote closing inside a word", R"(Bash(curl -H "Authorization: Bearer abc123"))",
       R"(Bash(curl -H "Authorization: Bearer …"))"},
      {"ordinary sentence", "`hooks` must be a list: expected an array, found a string",
       "`hooks` must be a list: expected an array, found a string"},
      {"query running past a space and braces", "https://x.test/sse?token={a b}&page=1",
       "https://x.test/sse?token=%E2%80%A6&page=1"},
      {"address followed by words", "https://x.test/?page=1 --token abc", "https://x.test/?page=1 --token …"},
      {"token after a secret flag starting with the mask", "run --token …github_pat_11ABC… --port 80",
       "run --token … --port 80"},
      {"token after a secret flag and = starting with the mask", "run --token=…sk-live-abc123… --port 80",
       "run --token=… --port 80"},
      {"word starting with the mask holding a token", "echo …ghp_abcdefghijklmnop", "echo …ghp_…"},
      {"masked text masked again", "curl -H 'Authorization:… … … --token … x",
       "curl -H 'Authorization:… … … --token … x"},
      {"masked flag argument quoted in a sentence", "runs `server --token …`; Cursor runs `x`",
       "runs `server --token …`; Cursor runs `x`"},
      {"mask inside a quoted cookie", "curl -H 'Cookie: …; b=2' x", "curl -H 'Cookie: … …' x"},
      {"quotes and punctuation around a secret kept", "runs `server --token abc`; then 'x --token \"def\"'",
       "runs `server --token …`; then 'x --token \"…\"'"},
      {"masked header masked again", "curl -H 'Authorization: Bearer …' --token … x",
       "curl -H 'Authorization: Bearer …' --token … x"},
      {"path whose query runs past a space", "/sse?key=a b&x=1", "/sse?key=%E2%80%A6&x=1"},
      {"empty", "", ""},
      {"JSON array element after a secret flag", R"(["--api-key", "abc123def456"])", R"(["--api-key", "…"])"},
      {"TOML array element after a secret flag", R"(args = ["--token","abc123"])", R"(args = ["--token","…"])"},
      {"TOML literal strings", R"(['--password', 'hunter2'])", R"(['--password', '…'])"},
      {"header after a header flag element", R"(["-H", "Authorization: Bearer x"])", R"(["-H", "Authorization:…"])"},
      {"element after an ordinary flag", R"(["--port", "8080"])", R"(["--port", "8080"])"},
      {"a key between breaks the pair", R"({"flag": "--token", "next": "abc"})",
       R"({"flag": "--token", "next": "abc"})"},
      {"quote after a masked query value kept", R"("https://x.test/?token=abc",)",
       R"("https://x.test/?token=%E2%80%A6",)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maskSecretValue(c.value), c.expected);
  }
}

TEST(MaskSecretValue, HidesWebhooksShortFlagTokensJSONArgumentsAndRegistryTokens) {
  struct Case {
    const char* name;
    std::string value;
    std::string expected;
  };
  const std::string hex = "0123456789abcdef0123456789abcdef";
  const Case cases[] = {
      {"Slack webhook", "https://hooks.slack.com/services/T0A1B2C3D/B0E4F5G6H/abcdefGHIJKL0123456789xy",
       "https://hooks.slack.com/services/…"},
      {"Slack webhook after a flag", "--webhook=https://hooks.slack.com/services/T0A1B2C3D/B0E4F5G6H/abcdef0123",
       "--webhook=https://hooks.slack.com/services/…"},
      {"Slack webhook without a scheme", "hooks.slack.com/services/T0A1B2C3D/B0E4F5G6H/abcdef0123",
       "hooks.slack.com/services/…"},
      {"Slack workflow webhook", "https://hooks.slack.com/workflows/T0A1B2C3D/A0B1C2D3/123/abcdef0123",
       "https://hooks.slack.com/workflows/…"},
      {"Slack webhook in a sentence", "posting to https://hooks.slack.com/services/T01/B02/secretpart failed",
       "posting to https://hooks.slack.com/services/… failed"},
      {"Discord webhook", "https://discord.com/api/webhooks/123456789012345678/abcDEF-ghi_JKL0123456789",
       "https://discord.com/api/webhooks/123456789012345678/…"},
      {"Slack's own pages left alone", "https://api.slack.com/messaging/webhooks",
       "https://api.slack.com/messaging/webhooks"},
      {"one-letter flag with a hex token", "server -t " + hex + " --port 80", "server -t … --port 80"},
      {"one-letter flag with a mixed token", "server -k Zq3xV9pLm2Rt7Ws1Yb8Nc4 x", "server -k … x"},
      {"one-letter flag with a dashed hex key", "cli -a 123e4567-e89b-12d3-a456-426614174000", "cli -a …"},
      {"one-letter flag with a port", "server -p 3000 -t template-name -v 1.2.3",
       "server -p 3000 -t template-name -v 1.2.3"},
      {"one-letter flag with a path", "server -f /home/u/config-2024-production.json",
       "server -f /home/u/config-2024-production.json"},
      {"long lower-case name after a flag", "server -n my-server-name-2024-long", "server -n my-server-name-2024-long"},
      {"JSON argument with a space after the colon", R"(npx server '{"braveApiKey": "BSAabc123def456"}')",
       R"(npx server '{"braveApiKey": "…"}')"},
      {"JSON argument in escaped quotes", R"("--config", "{\"braveApiKey\":\"BSAabc123def456\"}")",
       R"("--config", "{\"braveApiKey\":\"…\"}")"},
      {"npmrc token line", "//registry.npmjs.org/:_authToken=3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f",
       "//registry.npmjs.org/:_authToken=…"},
      {"npmrc token for a scoped registry", "//npm.pkg.github.com/:_authToken=ghx_abc123def",
       "//npm.pkg.github.com/:_authToken=…"},
      {"npmrc password line", "//registry.example.com/:_password=aHVudGVyMg==", "//registry.example.com/:_password=…"},
      {"npm token alone", "npm_abcdefghijklmnopqrstuvwxyz0123456789", "npm_…"},
      {"npmrc registry line left alone", "registry=https://registry.npmjs.org/",
       "registry=https://registry.npmjs.org/"},
      {"address path with an equals sign left alone", "https://x.test/a=b", "https://x.test/a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maskSecretValue(c.value), c.expected);
    EXPECT_EQ(maskSecretLine(c.value), c.expected);
  }
}

TEST(MaskArguments, HidesATokenAfterAOneLetterFlagAndJSONInsideAnArgument) {
  const std::string hex = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(maskArguments(std::vector<std::string>{"-t", hex, "-p", "3000", "-t", "name"}),
            (std::vector<std::string>{"-t", "…", "-p", "3000", "-t", "name"}));
  EXPECT_EQ(maskArguments(std::vector<std::string>{"--config", R"({"braveApiKey": "BSAabc123def456", "n": 1})"}),
            (std::vector<std::string>{"--config", R"({"braveApiKey": "…", "n": 1})"}));
  EXPECT_EQ(maskArguments(std::vector<std::string>{"--config={\"braveApiKey\":\"BSAabc123def456\"}"}),
            (std::vector<std::string>{"--config={\"braveApiKey\":\"…\"}"}));
  const std::string tokenLine = "    \"" + hex + "\"";
  const std::vector<std::string_view> lines = {R"(  "args": ["-t",)", tokenLine, R"(  "-p", "3000"])"};
  EXPECT_EQ(maskSecretLines(lines),
            (std::vector<std::string>{R"(  "args": ["-t",)", R"(    "…")", R"(  "-p", "3000"])"}));
}

TEST(MaskSecretLines, AFlagEndingOneLineMasksTheNextLinesValue) {
  const std::vector<std::string_view> lines = {R"(  "args": [)",         R"(    "--api-key",)",
                                               R"(    "abc123def456",)", R"(    "--port",)",
                                               R"(    "8080")",          "  ]",
                                               R"(  token = "abc")",     R"(  "url": "https://x.test/?sig=abc")"};
  const std::vector<std::string> expected = {R"(  "args": [)",   R"(    "--api-key",)",
                                             R"(    "…",)",      R"(    "--port",)",
                                             R"(    "8080")",    "  ]",
                                             R"(  token = "…")", R"(  "url": "https://x.test/?sig=%E2%80%A6")"};
  EXPECT_EQ(maskSecretLines(lines), expected);
  EXPECT_EQ(maskSecretLine(R"(    "abc123def456",)"), R"(    "abc123def456",)");
}

TEST(MaskFlagArgument, KeepsAHeadersNameAndHidesTheRest) {
  EXPECT_EQ(maskFlagArgument("X-Api-Key: abc"), "X-Api-Key:…");
  EXPECT_EQ(maskFlagArgument("Authorization: Bearer abc"), "Authorization:…");
  EXPECT_EQ(maskFlagArgument("abc123"), "…");
}

TEST(MaskArguments, HidesTheArgumentAfterASecretFlag) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"each secret flag",
       {"--header", "X-Key: a", "-H", "b", "--token", "c", "--api-key", "d", "--key", "e", "--password", "f"},
       {"--header", "X-Key:…", "-H", "…", "--token", "…", "--api-key", "…", "--key", "…", "--password", "…"}},
      {"the flag's argument is not itself a flag", {"--token", "--token", "x"}, {"--token", "…", "x"}},
      {"a flag's name holds a secret word in any case", {"--Token", "x", "-h", "y"}, {"--Token", "…", "-h", "y"}},
      {"two-word secret flags",
       {"--access-token", "sbp_abc", "--auth-token", "x", "--client-secret", "y", "--API-KEY", "z", "--port", "80"},
       {"--access-token", "…", "--auth-token", "…", "--client-secret", "…", "--API-KEY", "…", "--port", "80"}},
      {"JSON object argument",
       {"--config", R"({"braveApiKey":"BSA123","count":3})"},
       {"--config", R"({"braveApiKey":"…","count":3})"}},
      {"bearer as its own argument", {"Bearer", "abc"}, {"Bearer", "…"}},
      {"other arguments by value",
       {"-y", "@scope/server", "https://x.test/?token=t"},
       {"-y", "@scope/server", "https://x.test/?token=%E2%80%A6"}},
      {"secret flag last", {"--token"}, {"--token"}},
      {"token after a secret flag starting with the mask", {"--token", "…sk-live…", "x"}, {"--token", "…", "x"}},
      {"token after = starting with the mask", {"--token=…github_pat_11ABC…", "x"}, {"--token=…", "x"}},
      {"mask and display forms kept", {"…", "sk-ant-a…", "…`;"}, {"…", "sk-ant-a…", "…`;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maskArguments(c.arguments), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
