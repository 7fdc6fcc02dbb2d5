// Our JSON parser, which records the position of every key and value, side by
// side with nlohmann::json's DOM parse on the same inputs: a typical agent
// settings file, a 1 MB and a 20 MB document, and a thousand small files.

#include "RuleEngine/Document/JSONParser.hpp"
#include "bench/Support/DeterministicRandom.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using lanternwick::JSONParser;

// Feeds identical text to two JSON parsers and reports the time and bytes per second of each. The
// inputs are this fixed settings text and generated records, pasted together as strings so that
// neither parser has a part in making them. Generated inputs come from fixed seeds and are kept
// after their first use, so both parsers see the same bytes. The raw string needs its json
// delimiter because entries such as "Bash(npm run lint)" contain a parenthesis followed by a
// quote, which would end a plain raw string.
const std::string settingsFile = R"json({
  "$schema": "https://example.com/agent-settings.schema.json",
  "model": "sonnet",
  "cleanupPeriodDays": 30,
  "includeCoAuthoredBy": false,
  "env": {
    "DISABLE_TELEMETRY": "1",
    "MAX_THINKING_TOKENS": "16000",
    "NODE_OPTIONS": "--max-old-space-size=8192"
  },
  "permissions": {
    "allow": [
      "Bash(npm run lint)",
      "Bash(npm run test:*)",
      "Bash(git diff:*)",
      "Bash(git log:*)",
      "Read(~/.zshrc)",
      "WebFetch(domain:docs.example.com)"
    ],
    "deny": [
      "Bash(curl:*)",
      "Read(./.env)",
      "Read(./secrets/**)"
    ],
    "additionalDirectories": ["../docs/", "~/notes"],
    "defaultMode": "acceptEdits"
  },
  "hooks": {
    "PreToolUse": [
      {
        "matcher": "Bash",
        "hooks": [
          {"type": "command", "command": "\"$CLAUDE_PROJECT_DIR\"/.claude/hooks/check-bash.sh", "timeout": 30}
        ]
      }
    ],
    "PostToolUse": [
      {
        "matcher": "Edit|MultiEdit|Write",
        "hooks": [
          {"type": "command", "command": "npx prettier --write \"$FILE\"", "timeout": 60},
          {"type": "command", "command": "npx eslint --fix \"$FILE\""}
        ]
      }
    ],
    "Stop": [{"hooks": [{"type": "command", "command": "say \"Fertig – Aufgabe erledigt ✅\""}]}]
  },
  "mcpServers": {
    "github": {
      "command": "npx",
      "args": ["-y", "@modelcontextprotocol/server-github"],
      "env": {"GITHUB_PERSONAL_ACCESS_TOKEN": "${GITHUB_TOKEN}"}
    },
    "postgres": {
      "command": "uvx",
      "args": ["mcp-server-postgres", "postgresql://localhost:5432/app"],
      "disabled": false,
      "timeout": 12.5
    }
  },
  "statusLine": {"type": "command", "command": "~/.claude/statusline.sh", "padding": 0},
  "enableAllProjectMcpServers": true,
  "feedbackSurveyState": {"lastShownTime": 1754000000123}
}
)json";

using Random = lanternwick::bench::DeterministicRandom;

// These words are pasted into JSON strings unescaped, so none may contain a quote, a backslash or
// a control character. The non-ASCII ones put multi-byte UTF-8 into the input.
const char* const words[] = {"session", "worktree", "server", "cache",  "node_modules", "build",  "prompt",
                             "réponse", "tool",     "hook",   "Größe",  "model",        "tokens", "画像",
                             "project", "path",     "agent",  "config", "status",       "idle"};

// Returns one to six words as the inside of a JSON string, already escaped. Callers add the quotes
// and must not escape it again.
std::string randomText(Random& random) {
  std::string text;
  std::size_t count = 1 + random.below(6);
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) text += random.below(8) == 0 ? "/" : " ";
    text += words[random.below(std::size(words))];
  }
  // The doubled backslashes leave escape sequences in the JSON text, so the parser has to decode
  // \n, \t and \" itself.
  if (random.below(10) == 0) text += "\\n\\t\\\"quoted\\\"";
  // The last two escapes are a surrogate pair, which a parser must join into the single code point
  // U+1F600.
  if (random.below(25) == 0) text += " \\u00e9\\ud83d\\ude00";
  return text;
}

// One record of the kind agent tools keep: sessions, servers, usage.
void appendRecord(Random& random, std::string& out, int indent) {
  // The indent applies to the fields and the closing brace, not to the opening one, which the
  // caller has already placed. With indent 4, fields start after six spaces and the closing brace
  // after four.
  std::string pad(static_cast<std::size_t>(indent), ' ');
  std::string inner = pad + "  ";
  out += "{\n";
  out += inner + "\"id\": \"" + std::to_string(random.next() % 1000000007) + "-" + std::to_string(random.below(99999)) +
         "\",\n";
  out += inner + "\"title\": \"" + randomText(random) + "\",\n";
  out += inner + "\"cwd\": \"/home/dev/projects/" + words[random.below(std::size(words))] + "/src\",\n";
  out += inner + "\"pid\": " + std::to_string(random.below(400000)) + ",\n";
  // std::to_string writes a double with six decimals, so a draw of 1234 becomes 12.340000.
  out += inner + "\"cpu\": " + std::to_string(random.below(10000) / 100.0) + ",\n";
  // Appending e-6 to an integer yields a number with an exponent: 250000e-6 is 0.25.
  out += inner + "\"cost\": " + std::to_string(random.below(1000000)) + "e-6,\n";
  out += inner + "\"active\": " + (random.below(2) ? "true" : "false") + ",\n";
  out += inner + "\"parent\": null,\n";
  out += inner + "\"tags\": [";
  // Drawn once before the loop, since a draw in the loop condition would change the limit on each
  // pass. Zero is possible and gives an empty array.
  std::size_t tags = random.below(5);
  for (std::size_t index = 0; index < tags; ++index) {
    if (index > 0) out += ", ";
    out += "\"" + std::string(words[random.below(std::size(words))]) + "\"";
  }
  out += "],\n";
  out += inner + "\"usage\": {\"input\": " + std::to_string(random.below(200000)) +
         ", \"output\": " + std::to_string(random.below(50000)) +
         ", \"cacheRead\": " + std::to_string(random.below(1000000)) + "}\n";
  // No comma or newline follows, so the record can stand alone as a file or be joined to others by
  // the caller.
  out += pad + "}";
}

// targetBytes is a lower bound. The size is tested before each record, so the result runs over by
// at most about one record plus the closing brackets.
std::string document(std::size_t targetBytes, uint64_t seed) {
  Random random(seed);
  std::string out = "{\n  \"version\": 3,\n  \"records\": [\n";
  bool first = true;
  while (out.size() < targetBytes) {
    // The comma goes before each record except the first, because JSON allows none after the last.
    if (!first) out += ",\n";
    first = false;
    out += "    ";
    appendRecord(random, out, 4);
  }
  out += "\n  ]\n}\n";
  return out;
}

// 1 << 20 is 1,048,576 bytes. The text is built on the first call and then shared by both parsers'
// benchmarks.
const std::string& oneMegabyte() {
  static const std::string text = document(1 << 20, 1);
  return text;
}

const std::string& twentyMegabytes() {
  static const std::string text = document(20 << 20, 2);
  return text;
}

// One generator runs on through all thousand records, so the files differ from each other yet are
// the same on each run. Each is a complete JSON object at indent 0.
const std::vector<std::string>& smallFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> made;
    Random random(3);
    for (int index = 0; index < 1000; ++index) {
      std::string text;
      appendRecord(random, text, 0);
      made.push_back(std::move(text));
    }
    return made;
  }();
  return files;
}

// One parser serves all iterations, so its construction is not timed. A failed parse aborts, as
// the time of an early error exit would pass for a fast parse. The node dies inside the loop, so
// freeing it is part of the measured time.
void parseOurs(benchmark::State& state, const std::string& text) {
  const JSONParser parser{};
  for (auto _ : state) {
    auto node = parser.parse(text);
    if (!node) std::abort();
    benchmark::DoNotOptimize(node);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// This needs no check of the result, because nlohmann's parse throws on malformed input by
// default. Destroying the tree is timed here too, which keeps the comparison even.
void parseNlohmann(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    nlohmann::json json = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

std::size_t smallFilesBytes() {
  std::size_t bytes = 0;
  for (const std::string& file : smallFiles()) bytes += file.size();
  return bytes;
}

void BM_SettingsFile_Ours(benchmark::State& state) { parseOurs(state, settingsFile); }
void BM_SettingsFile_Nlohmann(benchmark::State& state) { parseNlohmann(state, settingsFile); }
// The document is built while the argument is evaluated, before the timed loop begins.
void BM_OneMegabyte_Ours(benchmark::State& state) { parseOurs(state, oneMegabyte()); }
void BM_OneMegabyte_Nlohmann(benchmark::State& state) { parseNlohmann(state, oneMegabyte()); }
void BM_TwentyMegabytes_Ours(benchmark::State& state) { parseOurs(state, twentyMegabytes()); }
void BM_TwentyMegabytes_Nlohmann(benchmark::State& state) { parseNlohmann(state, twentyMegabytes()); }

// One iteration parses all thousand files, so the time reported is for the set. The byte count
// uses the sum of all file sizes to match.
void BM_ThousandSmallFiles_Ours(benchmark::State& state) {
  const JSONParser parser{};
  for (auto _ : state) {
    for (const std::string& file : smallFiles()) {
      auto node = parser.parse(file);
      if (!node) std::abort();
      benchmark::DoNotOptimize(node);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallFilesBytes()));
}

void BM_ThousandSmallFiles_Nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& file : smallFiles()) {
      nlohmann::json json = nlohmann::json::parse(file);
      benchmark::DoNotOptimize(json);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallFilesBytes()));
}

}  // namespace

BENCHMARK(BM_SettingsFile_Ours);
BENCHMARK(BM_SettingsFile_Nlohmann);
// The larger inputs report in milliseconds; the settings file keeps the library's default of
// nanoseconds.
BENCHMARK(BM_OneMegabyte_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMegabyte_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyMegabytes_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyMegabytes_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandSmallFiles_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandSmallFiles_Nlohmann)->Unit(benchmark::kMillisecond);
