#pragma once

// Writes transcript lines the way Claude Code and Codex write them, for tests
// and benchmarks of the transcript readers: one JSON object per line, compact,
// with only the fields a test cares about changed from typical values.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lanternwick::transcript {

// A JSON string literal of the text.
std::string quoted(const std::string& text);

struct Usage {
  std::int64_t input = 10;
  std::int64_t output = 20;
  std::int64_t cacheRead = 0;
  std::int64_t cacheCreation = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> breakdown;  // five-minute, one-hour
};

// One line of a Claude Code assistant message.
struct Assistant {
  std::optional<std::string> id = "msg_1";
  std::optional<std::string> requestId;
  std::optional<std::string> model = "claude-sonnet-4";
  std::optional<std::string> timestamp = "2026-03-01T10:00:00.000Z";
  std::optional<std::string> cwd = "/home/ana/app";
  std::optional<std::string> sessionId = "s-1";
  std::optional<std::string> stopReason;  // written as null when absent
  std::optional<Usage> usage = Usage{};
  std::vector<std::string> skills;        // Skill tool invocations
  std::string text = "Done.";
  std::string type = "assistant";
};

std::string line(const Assistant& message);

// A Claude Code user prompt.
std::string userLine(const std::string& text, const std::string& timestamp = "2026-03-01T09:59:00Z",
                     const std::string& cwd = "/home/ana/app");

// Codex lines.
std::string codexMeta(const std::string& id, const std::string& cwd, const std::string& timestamp);
std::string codexTurn(const std::string& model, const std::optional<std::string>& cwd, const std::string& timestamp);
std::string codexTokens(std::int64_t input, std::int64_t cached, std::int64_t output, const std::string& timestamp);
std::string codexMessage(const std::string& role, const std::vector<std::string>& texts, const std::string& timestamp);

}  // namespace lanternwick::transcript
