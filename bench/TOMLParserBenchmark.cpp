// Our TOML parser side by side with toml++ on the same documents: a typical
// agent configuration, and generated files of 1 MB and 10 MB. Both parsers
// build a full tree that records the source position of every value, and both
// drop it again inside the timed loop.

#include "RuleEngine/Document/TOMLParser.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <toml++/toml.h>

namespace {

using lanternwick::TOMLParser;

// The text is built on the first call and kept for the whole run, so the Lanternwick and toml++
// cases parse the same bytes.
const std::string& agentConfig() {
  // The raw literal ends at the first closing parenthesis followed by a double quote, so a setting
  // whose quoted value ends in a parenthesis would cut it short unless the literal gets a
  // delimiter.
  static const std::string text = R"(# Agent settings
model = "gpt-5-codex"
model_provider = "openai"
model_reasoning_effort = "high"
approval_policy = "on-request"
sandbox_mode = "workspace-write"
file_opener = "vscode"
hide_agent_reasoning = false
project_doc_max_bytes = 32_768

[sandbox_workspace_write]
network_access = false
writable_roots = ["/tmp", "/home/dev/scratch"]
exclude_tmpdir_env_var = false

[shell_environment_policy]
inherit = "core"
ignore_default_excludes = false
exclude = ["AWS_*", "AZURE_*"]
set = { CI = "1", PAGER = "cat" }

[mcp_servers.docs]
command = "npx"
args = ["-y", "@example/docs-server@1.2.3"]
env = { DOCS_API_KEY = "sk-test-123", LOG_LEVEL = "info" }
startup_timeout_sec = 20
tool_timeout_sec = 60.5

[mcp_servers.github]
command = "docker"
args = ["run", "-i", "--rm", "-e", "GITHUB_PERSONAL_ACCESS_TOKEN", "ghcr.io/example/github-mcp-server"]
env = { GITHUB_PERSONAL_ACCESS_TOKEN = "ghp_example" }

[mcp_servers.filesystem]
command = "npx"
args = [
  "-y",
  "@example/server-filesystem",
  '/home/dev/projects', # the code
  '/home/dev/notes',
]

[mcp_servers.search]
url = "https://search.example.test/mcp"
bearer_token_env_var = "SEARCH_TOKEN"

[profiles.fast]
model = "gpt-5-mini"
model_reasoning_effort = "low"
approval_policy = "never"

[profiles.careful]
model = "gpt-5-codex"
approval_policy = "untrusted"

[tui]
notifications = ["agent-turn-complete", "approval-requested"]

[history]
persistence = "save-all"
max_bytes = 10_485_760
)";
  return text;
}

// Many MCP-server tables under one parent, with the kinds of values real
// configurations hold: strings with escapes, numbers, dates, arrays, inline
// tables, multi-line strings, comments and arrays of tables.
std::string generatedDocument(std::size_t targetBytes) {
  // Top-level keys must come before the first table header, since TOML gives each later key to the
  // table opened last.
  std::string out = "# Generated configuration\ntitle = \"Large document\"\nversion = 3\n\n";
  // A block is well under 1024 bytes, so the last one, begun just below the target, still fits
  // without a reallocation.
  out.reserve(targetBytes + 1024);
  // The size is checked between blocks only: the document ends on a complete block and may run
  // slightly past the target.
  for (int index = 0; out.size() < targetBytes; ++index) {
    std::string number = std::to_string(index);
    // The index keeps each table name unique, as TOML rejects a table defined twice. Index 1234
    // gives server_1234, version 1.0.4, port 3234, enabled = true and a timeout of 34.5.
    std::string name = "mcp_servers.server_" + number;
    out += "[" + name + "]\n";
    out += "command = \"npx\"\n";
    out += "args = [\"-y\", \"@example/server-" + number + "@1.0." + std::to_string(index % 10) + "\", \"--port\", \"" +
           std::to_string(3000 + index % 1000) + "\"]\n";
    out += "env = { API_KEY = \"key-" + number + "\", DEBUG = \"false\", \"QUOTED KEY\" = 'x' }\n";
    out += "enabled = " + std::string(index % 2 == 0 ? "true" : "false") + "\n";
    out += "startup_timeout_sec = " + std::to_string(index % 60) + ".5\n";
    out += "max_tokens = 1_000_000\nretries = -3\nmask = 0xFF_FF\nratio = 6.02e+23\n";
    out += "updated = 1979-05-27T07:32:00Z\n";
    out +=
        "description = \"\"\"\nServer number " + number + ".\nHandles \\\"requests\\\" for the agent \\u00e9.\"\"\"\n";
    out += "# A comment line that the parser skips.\n";
    // From here on keys belong to a tools element, so the server's own keys must stay above. The
    // path needs single quotes: in a double-quoted TOML string, \U would begin a Unicode escape.
    out += "[[" + name + ".tools]]\nname = 'read_file'\npath = 'C:\\Users\\agent'\nweights = [0.5, 0.25, 1e-3]\n";
    // Repeating the header appends a second element to the same array, and the two dotted keys
    // share one limits table inside it.
    out += "[[" + name + ".tools]]\nname = 'write_file'\nlimits.size = 4096\nlimits.rate = 0.25\n\n";
  }
  return out;
}

const std::string& megabyteDocument() {
  static const std::string text = generatedDocument(1 << 20);
  return text;
}

const std::string& tenMegabyteDocument() {
  static const std::string text = generatedDocument(10 << 20);
  return text;
}

// One parser serves all passes, while each result is destroyed at the end of its pass and so
// counts in the time. A parse error marks the benchmark as failed and leaves before a throughput
// is set.
void parseWithLanternwick(benchmark::State& state, const std::string& text) {
  TOMLParser parser;
  for (auto _ : state) {
    auto result = parser.parse(text);
    if (!result) {
      state.SkipWithError(result.error().description().c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  // Uses the real text size, not the target. The count is multiplied by the passes: 10 passes over
  // 1,048,576 bytes report 10,485,760.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Failure arrives as an exception here, not as a result to test, but ends the same way: an error
// is recorded and no throughput is set.
void parseWithTomlPlusPlus(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    try {
      toml::table table = toml::parse(std::string_view(text));
      benchmark::DoNotOptimize(table);
    } catch (const toml::parse_error& error) {
      // The description is a string view, so it is copied into a string to get the null-terminated
      // text that c_str() gives.
      state.SkipWithError(std::string(error.description()).c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The document is an argument, so it is ready before the timed loop starts, and a size that is
// filtered out is never generated.
void BM_AgentConfig_Lanternwick(benchmark::State& state) { parseWithLanternwick(state, agentConfig()); }
void BM_AgentConfig_TomlPlusPlus(benchmark::State& state) { parseWithTomlPlusPlus(state, agentConfig()); }
void BM_OneMegabyte_Lanternwick(benchmark::State& state) { parseWithLanternwick(state, megabyteDocument()); }
void BM_OneMegabyte_TomlPlusPlus(benchmark::State& state) { parseWithTomlPlusPlus(state, megabyteDocument()); }
void BM_TenMegabytes_Lanternwick(benchmark::State& state) { parseWithLanternwick(state, tenMegabyteDocument()); }
void BM_TenMegabytes_TomlPlusPlus(benchmark::State& state) { parseWithTomlPlusPlus(state, tenMegabyteDocument()); }

BENCHMARK(BM_AgentConfig_Lanternwick);
BENCHMARK(BM_AgentConfig_TomlPlusPlus);
// The larger documents report in milliseconds; the small configuration keeps the library's default
// of nanoseconds.
BENCHMARK(BM_OneMegabyte_Lanternwick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMegabyte_TomlPlusPlus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenMegabytes_Lanternwick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenMegabytes_TomlPlusPlus)->Unit(benchmark::kMillisecond);

}  // namespace
