#pragma once

// Generated agent transcripts for the benchmarks: Claude Code and Codex files
// of a given size, 30 % of whose lines carry token use, and a way to run a
// command-line peer (grep, wc) over the same files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace lanternwick::generated {

inline std::string quoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  out.push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out.append("\\n");
      continue;
    }
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

template <typename... Pieces>
inline void append(std::string& out, const Pieces&... pieces) {
  (out.append(std::string_view(pieces)), ...);
}

inline std::string prose(std::mt19937& random, std::size_t length) {
  static const char* words[] = {"the", "build", "fails", "because", "error:", "TypeError", "cannot", "read",
                                "property", "of", "undefined", "in", "src/app.ts", "line", "42", "fix", "—", "café",
                                "tests", "pass", "now", "\"quoted\"", "path\\to", "✅"};
  std::string text;
  while (text.size() < length) {
    text += words[random() % (sizeof words / sizeof *words)];
    text += random() % 9 == 0 ? "\n" : " ";
  }
  return text;
}

// The date of a file's `second`th line: a day of March 2026 picked by the file,
// milliseconds at random.
inline std::string timestamp(int fileIndex, int second, std::mt19937& random) {
  char text[40];
  std::snprintf(text, sizeof text, "2026-03-%02dT%02d:%02d:%02d.%03dZ", 1 + fileIndex % 28, second / 3600 % 24,
                second / 60 % 60, second % 60, static_cast<int>(random() % 1000));
  return std::string(text);
}

// One Claude Code file of about `size` bytes: prompts, tool results and assistant
// messages, the messages written over one to three lines each, so that 30 %
// of the lines carry "usage".
inline std::string claudeCodeTranscript(int fileIndex, std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(fileIndex) * 7919u + 1u);
  const std::string session = "5f0c" + std::to_string(fileIndex) + "-0000-4000-8000-000000000000";
  const std::string cwd = "/home/ana/projects/app-" + std::to_string(fileIndex % 40);
  std::string out;
  out.reserve(size + 16384);
  int lineCount = 0, usageCount = 0, message = 0;
  int second = 0;
  auto stamp = [&] { return timestamp(fileIndex, ++second, random); };
  auto head = [&](const char* type) {
    append(out, "{\"parentUuid\":\"a1b2c3d4-0000-4000-8000-", std::to_string(random() % 1000000000000ULL),
           "\",\"isSidechain\":false,\"userType\":\"external\",\"cwd\":", quoted(cwd), ",\"sessionId\":",
           quoted(session), ",\"version\":\"2.0.14\",\"gitBranch\":\"main\",\"type\":\"", type, "\"");
  };
  while (out.size() < size) {
    if (usageCount * 10 < lineCount * 3) {
      // One assistant message over one to three lines; the last has the stop reason.
      const std::string id = "msg_01" + std::to_string(fileIndex) + "x" + std::to_string(message++);
      const int parts = 1 + static_cast<int>(random() % 3);
      for (int part = 0; part < parts; ++part) {
        const bool last = part == parts - 1;
        head("assistant");
        append(out, ",\"message\":{\"id\":", quoted(id),
               ",\"type\":\"message\",\"role\":\"assistant\",\"model\":\"claude-sonnet-4-5-20250929\",\"content\":");
        if (part == 0) {
          append(out, "[{\"type\":\"text\",\"text\":", quoted(prose(random, 200 + random() % 900)), "}]");
        } else {
          append(out, "[{\"type\":\"tool_use\",\"id\":\"toolu_01\",\"name\":\"Bash\",\"input\":{\"command\":",
                 quoted(prose(random, 40)), ",\"description\":\"Run the tests\"}}]");
        }
        append(out, ",\"stop_reason\":", last ? "\"tool_use\"" : "null",
               ",\"stop_sequence\":null,\"usage\":{\"input_tokens\":", std::to_string(random() % 50),
               ",\"cache_creation_input_tokens\":", std::to_string(random() % 5000),
               ",\"cache_read_input_tokens\":", std::to_string(random() % 90000),
               ",\"cache_creation\":{\"ephemeral_5m_input_tokens\":", std::to_string(random() % 5000),
               ",\"ephemeral_1h_input_tokens\":0},\"output_tokens\":", std::to_string(last ? random() % 2000 : 2),
               ",\"service_tier\":\"standard\"}},\"requestId\":\"req_011CT", std::to_string(message),
               "\",\"uuid\":\"e5f6-", std::to_string(random()), "\",\"timestamp\":\"", stamp(), "\"}\n");
        ++lineCount;
        ++usageCount;
      }
    } else if (random() % 3 == 0) {
      head("user");
      append(out, ",\"message\":{\"role\":\"user\",\"content\":", quoted(prose(random, 60 + random() % 400)),
             "},\"uuid\":\"u-", std::to_string(random()), "\",\"timestamp\":\"", stamp(), "\"}\n");
      ++lineCount;
    } else {
      head("user");
      append(out,
             ",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"toolu_01\",\"type\":\"tool_result\","
             "\"content\":",
             quoted(prose(random, 1500 + random() % 6000)), ",\"is_error\":false}]},\"uuid\":\"t-",
             std::to_string(random()), "\",\"timestamp\":\"", stamp(), "\",\"toolUseResult\":{\"stdout\":",
             quoted(prose(random, 200 + random() % 1500)), ",\"stderr\":\"\",\"interrupted\":false}}\n");
      ++lineCount;
    }
  }
  return out;
}

// One Codex rollout of about `size` bytes: the session line, a turn line, and
// then prompts, replies and tool output, with a running token count after
// them on 30 % of the lines.
inline std::string codexTranscript(int fileIndex, std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(fileIndex) * 104729u + 7u);
  const std::string session = "0199c0de-" + std::to_string(fileIndex) + "-7000-8000-000000000000";
  const std::string cwd = "/home/ana/projects/tool-" + std::to_string(fileIndex % 40);
  std::string out;
  out.reserve(size + 16384);
  int lineCount = 0, usageCount = 0, second = 0;
  std::int64_t input = 0, cached = 0, output = 0;
  auto stamp = [&] { return timestamp(fileIndex, ++second, random); };
  append(out, "{\"timestamp\":\"", stamp(), "\",\"type\":\"session_meta\",\"payload\":{\"id\":", quoted(session),
         ",\"timestamp\":\"", stamp(), "\",\"cwd\":", quoted(cwd),
         ",\"originator\":\"codex_cli_rs\",\"cli_version\":\"0.46.0\"}}\n");
  append(out, "{\"timestamp\":\"", stamp(), "\",\"type\":\"turn_context\",\"payload\":{\"cwd\":", quoted(cwd),
         ",\"approval_policy\":\"on-request\",\"model\":\"gpt-5-codex\",\"effort\":\"medium\"}}\n");
  lineCount = 2;
  while (out.size() < size) {
    if (usageCount * 10 < lineCount * 3) {
      input += random() % 20000;
      cached += random() % 15000;
      output += random() % 2000;
      append(out, "{\"timestamp\":\"", stamp(),
             "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":"
             "{\"input_tokens\":", std::to_string(input), ",\"cached_input_tokens\":", std::to_string(cached),
             ",\"output_tokens\":", std::to_string(output), ",\"reasoning_output_tokens\":0,\"total_tokens\":",
             std::to_string(input + output), "},\"last_token_usage\":{\"input_tokens\":", std::to_string(random() % 20000),
             ",\"cached_input_tokens\":0,\"output_tokens\":", std::to_string(random() % 2000),
             "}},\"rate_limits\":null}}\n");
      ++usageCount;
    } else if (random() % 3 == 0) {
      const bool user = random() % 2 == 0;
      append(out, "{\"timestamp\":\"", stamp(), "\",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":\"",
             user ? "user" : "assistant", "\",\"content\":[{\"type\":\"", user ? "input_text" : "output_text",
             "\",\"text\":", quoted(prose(random, 60 + random() % 900)), "}]}}\n");
    } else {
      append(out, "{\"timestamp\":\"", stamp(),
             "\",\"type\":\"response_item\",\"payload\":{\"type\":\"function_call_output\",\"call_id\":\"call_",
             std::to_string(random()), "\",\"output\":", quoted(prose(random, 1500 + random() % 6000)), "}}\n");
    }
    ++lineCount;
  }
  return out;
}

// Every file read once, so that every contender reads from the page cache.
inline void warm(const std::vector<std::string>& files) {
  std::vector<char> buffer(1 << 20);
  for (const std::string& path : files) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    while (file && std::fread(buffer.data(), 1, buffer.size(), file) > 0) {
    }
    if (file) std::fclose(file);
  }
}

// Runs a command with the files as its last arguments; false when it
// could not run or failed. The output goes to a file: GNU grep stops at the
// first hit when its output is the null device.
inline bool runOverFiles(std::vector<std::string> command, const std::vector<std::string>& files,
                         const std::string& output) {
  for (const std::string& file : files) command.push_back(file);
  std::vector<char*> arguments;
  for (std::string& argument : command) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;  // grep exits 1 for a file without a hit
}

}  // namespace lanternwick::generated
