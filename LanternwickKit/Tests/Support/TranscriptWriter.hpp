/*
 * Each builder joins string pieces into one line and keeps no state: a test fills in an Assistant
 * for line(), while the user and Codex builders take plain arguments. String values go through
 * quoted(), and detail::optionalMember() drops an absent member along with its comma. No builder
 * adds a newline. Ids such as "u-1" and "toolu_1" are constants, so they repeat from line to line
 * and can't tell two lines apart.
 */
#pragma once

// Writes transcript lines the way Claude Code and Codex write them, for tests
// and benchmarks of the transcript readers: one JSON object per line, compact,
// with only the fields a test cares about changed from typical values.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lanternwick::transcript {

// Token counts, each written as given with no check between them. A test that sets `breakdown` and
// wants it to agree with `cacheCreation` has to make the parts add up itself, as in 100 + 200 for
// 300.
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
  // Absent by default, so a line has no "requestId" until a test sets one.
  std::optional<std::string> requestId;
  std::optional<std::string> model = "claude-sonnet-4";
  std::optional<std::string> timestamp = "2026-03-01T10:00:00.000Z";
  std::optional<std::string> cwd = "/home/ana/app";
  std::optional<std::string> sessionId = "s-1";
  std::optional<std::string> stopReason;  // written as null when absent
  // Set it to std::nullopt for a message without a "usage" object; a default Usage still writes
  // all its counts.
  std::optional<Usage> usage = Usage{};
  std::vector<std::string> skills;  // Skill tool invocations
  // Copied into the content array unquoted and unchecked, after the text and the Skill calls, so a
  // string that isn't valid JSON spoils the whole line.
  std::vector<std::string> blocks;  // further content blocks, each a JSON object as written
  std::string text = "Done.";
  // Changes the outer "type" alone; the role and type inside "message" stay fixed.
  std::string type = "assistant";
};

// A JSON string literal of the text.
inline std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

namespace detail {

inline std::string optionalMember(const char* key, const std::optional<std::string>& value) {
  return value ? std::string(",\"") + key + "\":" + quoted(*value) : std::string();
}

}  // namespace detail

// One line of a Claude Code assistant message.
inline std::string line(const Assistant& m) {
  // Written even when the text is empty, which lets the Skill calls and further blocks begin with
  // a comma without asking whether they come first.
  std::string content = "[{\"type\":\"text\",\"text\":" + quoted(m.text) + "}";
  for (const std::string& skill : m.skills) {
    content +=
        ",{\"type\":\"tool_use\",\"id\":\"toolu_1\",\"name\":\"Skill\",\"input\":{\"skill\":" + quoted(skill) + "}}";
  }
  for (const std::string& block : m.blocks) content += "," + block;
  content += "]";
  std::string message = "{\"role\":\"assistant\"" + detail::optionalMember("id", m.id) +
                        detail::optionalMember("model", m.model) + ",\"type\":\"message\",\"content\":" + content +
                        ",\"stop_reason\":" + (m.stopReason ? quoted(*m.stopReason) : "null");
  if (m.usage) {
    const Usage& u = *m.usage;
    message += ",\"usage\":{\"input_tokens\":" + std::to_string(u.input) +
               ",\"cache_creation_input_tokens\":" + std::to_string(u.cacheCreation) +
               ",\"cache_read_input_tokens\":" + std::to_string(u.cacheRead);
    // Without a breakdown the "cache_creation" object is left out, while the plain cache creation
    // count above is still there.
    if (u.breakdown) {
      message += ",\"cache_creation\":{\"ephemeral_5m_input_tokens\":" + std::to_string(u.breakdown->first) +
                 ",\"ephemeral_1h_input_tokens\":" + std::to_string(u.breakdown->second) + "}";
    }
    message += ",\"output_tokens\":" + std::to_string(u.output) + ",\"service_tier\":\"standard\"}";
  }
  message += "}";
  return "{\"parentUuid\":\"p-1\",\"isSidechain\":false,\"userType\":\"external\"" +
         detail::optionalMember("cwd", m.cwd) + detail::optionalMember("sessionId", m.sessionId) +
         ",\"version\":\"2.0.1\",\"message\":" + message + detail::optionalMember("requestId", m.requestId) +
         ",\"type\":" + quoted(m.type) + ",\"uuid\":\"u-1\"" + detail::optionalMember("timestamp", m.timestamp) + "}";
}

// A Claude Code user prompt.
inline std::string userLine(const std::string& text, const std::string& timestamp = "2026-03-01T09:59:00Z",
                            const std::string& cwd = "/home/ana/app") {
  return "{\"parentUuid\":null,\"isSidechain\":false,\"userType\":\"external\",\"cwd\":" + quoted(cwd) +
         ",\"sessionId\":\"s-1\",\"version\":\"2.0.1\",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":" +
         quoted(text) + "},\"uuid\":\"u-0\",\"timestamp\":" + quoted(timestamp) + "}";
}

// Codex lines.
inline std::string codexMeta(const std::string& id, const std::string& cwd, const std::string& timestamp) {
  return "{\"timestamp\":" + quoted(timestamp) + ",\"type\":\"session_meta\",\"payload\":{\"id\":" + quoted(id) +
         ",\"timestamp\":" + quoted(timestamp) + ",\"cwd\":" + quoted(cwd) + ",\"originator\":\"codex_cli_rs\"}}";
}

inline std::string codexTurn(const std::string& model, const std::optional<std::string>& cwd,
                             const std::string& timestamp) {
  // An absent folder leaves out "cwd" altogether, so a reader has to take it from elsewhere, such
  // as the session_meta line.
  return "{\"timestamp\":" + quoted(timestamp) + ",\"type\":\"turn_context\",\"payload\":{" +
         (cwd ? "\"cwd\":" + quoted(*cwd) + "," : std::string()) +
         "\"approval_policy\":\"on-request\",\"model\":" + quoted(model) + "}}";
}

// A token count event; some versions name the event's own model in its "info".
inline std::string codexTokens(std::int64_t input, std::int64_t cached, std::int64_t output,
                               const std::string& timestamp, const std::optional<std::string>& model = std::nullopt) {
  // `cached` is not added to the total, being counted as part of the input: 100, 40 and 10 give
  // 110. The "last_token_usage" numbers stay at 1, 0 and 1 whatever is passed, so a reader that
  // adds those up gets a different answer from one that uses the totals.
  return "{\"timestamp\":" + quoted(timestamp) +
         ",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{" +
         (model ? "\"model\":" + quoted(*model) + "," : std::string()) +
         "\"total_token_usage\":{\"input_tokens\":" + std::to_string(input) +
         ",\"cached_input_tokens\":" + std::to_string(cached) + ",\"output_tokens\":" + std::to_string(output) +
         ",\"reasoning_output_tokens\":0,\"total_tokens\":" + std::to_string(input + output) +
         "},\"last_token_usage\":{\"input_tokens\":1,\"cached_input_tokens\":0,\"output_tokens\":1}}}}";
}

inline std::string codexMessage(const std::string& role, const std::vector<std::string>& texts,
                                const std::string& timestamp) {
  std::string content;
  for (const std::string& text : texts) {
    // The std::string in the middle is needed, as two plain character pointers can't be joined
    // with a plus. Any role but "assistant" gets "input_text".
    content += (content.empty() ? "" : ",") + std::string("{\"type\":\"") +
               (role == "assistant" ? "output_text" : "input_text") + "\",\"text\":" + quoted(text) + "}";
  }
  return "{\"timestamp\":" + quoted(timestamp) +
         ",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":" + quoted(role) + ",\"content\":[" +
         content + "]}}";
}

}  // namespace lanternwick::transcript
