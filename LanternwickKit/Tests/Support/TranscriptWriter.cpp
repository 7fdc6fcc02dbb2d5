/*
 * Builds transcript lines by joining string pieces, without a JSON library, so the order of
 * members and the lack of spaces are fixed here. Text values from the caller pass through
 * quoted(), absent optional members vanish together with their comma, and numbers go in through
 * std::to_string. The result carries no newline, so whoever writes a transcript puts the line
 * breaks in.
 */
#include "LanternwickKit/Tests/Support/TranscriptWriter.hpp"

#include <cstdio>

namespace lanternwick::transcript {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
        // there, count as below 0x20 and be escaped. Bytes from 0x80 up are copied as they stand.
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

namespace {

std::string optionalMember(const char* key, const std::optional<std::string>& value) {
  // The comma comes first, so this can't supply the first member of an object; an absent value
  // gives an empty string, not a null member.
  return value ? std::string(",\"") + key + "\":" + quoted(*value) : std::string();
}

}  // namespace

std::string line(const Assistant& m) {
  // The text block is written even for an empty text, so each Skill block after it can start with
  // a comma.
  std::string content = "[{\"type\":\"text\",\"text\":" + quoted(m.text) + "}";
  for (const std::string& skill : m.skills) {
    content += ",{\"type\":\"tool_use\",\"id\":\"toolu_1\",\"name\":\"Skill\",\"input\":{\"skill\":" + quoted(skill) + "}}";
  }
  content += "]";
  std::string message = "{\"role\":\"assistant\"" + optionalMember("id", m.id) + optionalMember("model", m.model) +
                        ",\"type\":\"message\",\"content\":" + content + ",\"stop_reason\":" +
                        (m.stopReason ? quoted(*m.stopReason) : "null");
  if (m.usage) {
    const Usage& u = *m.usage;
    message += ",\"usage\":{\"input_tokens\":" + std::to_string(u.input) +
               ",\"cache_creation_input_tokens\":" + std::to_string(u.cacheCreation) +
               ",\"cache_read_input_tokens\":" + std::to_string(u.cacheRead);
    if (u.breakdown) {
      message += ",\"cache_creation\":{\"ephemeral_5m_input_tokens\":" + std::to_string(u.breakdown->first) +
                 ",\"ephemeral_1h_input_tokens\":" + std::to_string(u.breakdown->second) + "}";
    }
    message += ",\"output_tokens\":" + std::to_string(u.output) + ",\"service_tier\":\"standard\"}";
  }
  message += "}";
  return "{\"parentUuid\":\"p-1\",\"isSidechain\":false,\"userType\":\"external\"" + optionalMember("cwd", m.cwd) +
         optionalMember("sessionId", m.sessionId) + ",\"version\":\"2.0.1\",\"message\":" + message +
         optionalMember("requestId", m.requestId) + ",\"type\":" + quoted(m.type) + ",\"uuid\":\"u-1\"" +
         optionalMember("timestamp", m.timestamp) + "}";
}

std::string userLine(const std::string& text, const std::string& timestamp, const std::string& cwd) {
  return "{\"parentUuid\":null,\"isSidechain\":false,\"userType\":\"external\",\"cwd\":" + quoted(cwd) +
         ",\"sessionId\":\"s-1\",\"version\":\"2.0.1\",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":" +
         quoted(text) + "},\"uuid\":\"u-0\",\"timestamp\":" + quoted(timestamp) + "}";
}

std::string codexMeta(const std::string& id, const std::string& cwd, const std::string& timestamp) {
  return "{\"timestamp\":" + quoted(timestamp) + ",\"type\":\"session_meta\",\"payload\":{\"id\":" + quoted(id) +
         ",\"timestamp\":" + quoted(timestamp) + ",\"cwd\":" + quoted(cwd) + ",\"originator\":\"codex_cli_rs\"}}";
}

std::string codexTurn(const std::string& model, const std::optional<std::string>& cwd, const std::string& timestamp) {
  // The folder is the first member of the payload here, so its comma trails instead of leading.
  return "{\"timestamp\":" + quoted(timestamp) + ",\"type\":\"turn_context\",\"payload\":{" +
         (cwd ? "\"cwd\":" + quoted(*cwd) + "," : std::string()) + "\"approval_policy\":\"on-request\",\"model\":" +
         quoted(model) + "}}";
}

std::string codexTokens(std::int64_t input, std::int64_t cached, std::int64_t output, const std::string& timestamp) {
  return "{\"timestamp\":" + quoted(timestamp) +
         ",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":{\"input_tokens\":" +
         std::to_string(input) + ",\"cached_input_tokens\":" + std::to_string(cached) +
         ",\"output_tokens\":" + std::to_string(output) +
         ",\"reasoning_output_tokens\":0,\"total_tokens\":" + std::to_string(input + output) +
         "},\"last_token_usage\":{\"input_tokens\":1,\"cached_input_tokens\":0,\"output_tokens\":1}}}}";
}

std::string codexMessage(const std::string& role, const std::vector<std::string>& texts, const std::string& timestamp) {
  std::string content;
  for (const std::string& text : texts) {
    // The comma depends on what is already in `content`, so the first text gets none and an empty
    // list gives "content":[].
    content += (content.empty() ? "" : ",") + std::string("{\"type\":\"") +
               (role == "assistant" ? "output_text" : "input_text") + "\",\"text\":" + quoted(text) + "}";
  }
  return "{\"timestamp\":" + quoted(timestamp) + ",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":" +
         quoted(role) + ",\"content\":[" + content + "]}}";
}

}  // namespace lanternwick::transcript
