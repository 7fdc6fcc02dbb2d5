#pragma once

// Generated agent transcripts for the benchmarks: Claude Code files of a given
// size shaped as real sessions are (long assistant turns with tool use, large
// tool results, many short lines), Codex files of which 30 % of the lines
// carry token use, and a way to run a command-line peer (grep, wc) over the
// same files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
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
  static const char* words[] = {"the",        "build", "fails",    "because",    "error:",    "TypeError",
                                "cannot",     "read",  "property", "of",         "undefined", "in",
                                "src/app.ts", "line",  "42",       "fix",        "—",         "café",
                                "tests",      "pass",  "now",      "\"quoted\"", "path\\to",  "✅"};
  std::string text;
  while (text.size() < length) {
    text += words[random() % (sizeof words / sizeof *words)];
    text += random() % 9 == 0 ? "\n" : " ";
  }
  return text;
}

// Source text as agents write and edit it: quotes, backslashes, braces, tabs
// and line feeds, which a JSON string escapes, and a few letters beyond ASCII.
inline std::string code(std::mt19937& random, std::size_t length) {
  static const char* pieces[] = {"const ",
                                 "value",
                                 " = ",
                                 "\"text\"",
                                 "(",
                                 ")",
                                 "{",
                                 "}",
                                 ";\n",
                                 "\t",
                                 "if (",
                                 "return ",
                                 "path\\to\\file",
                                 "'x'",
                                 "[0]",
                                 "// naïve ✓\n",
                                 "=> ",
                                 "import { a } from \"./b\";\n",
                                 "    ",
                                 "\\n"};
  std::string text;
  while (text.size() < length) text += pieces[random() % (sizeof pieces / sizeof *pieces)];
  return text;
}

// Base64-like text, as a reasoning step's encrypted content.
inline std::string opaque(std::mt19937& random, std::size_t length) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(length, 'A');
  for (char& c : text) c = alphabet[random() % 64];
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

// Source lines as a file read shows them: numbered, an arrow, the line.
inline std::string numberedSource(std::mt19937& random, std::size_t length) {
  std::string text;
  for (int line = 1; text.size() < length; ++line) {
    char number[16];
    std::snprintf(number, sizeof number, "%6d\u2192", line);
    text += number;
    text += code(random, 10 + random() % 70);
    text += '\n';
  }
  return text;
}

// One Claude Code file of about `size` bytes, shaped as real sessions are:
// prompts, each followed by a long assistant turn of many steps. A step is one
// API response written over a line per content block (thinking with its
// signature, text, a tool call: commands, edits and whole files written), each
// line with the response's "usage"; then the tool's result, large for a file
// read (the numbered lines, and again in the record's own copy of the file) or
// a command's output; and many short lines between (file history snapshots,
// system notes). Now and then a sub-agent's result carries its own "usage".
inline std::string claudeCodeTranscript(int fileIndex, std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(fileIndex) * 7919u + 1u);
  const std::string session = "5f0c" + std::to_string(fileIndex) + "-0000-4000-8000-000000000000";
  const std::string cwd = "/home/ana/projects/app-" + std::to_string(fileIndex % 40);
  std::string out;
  out.reserve(size + 65536);
  int message = 0;
  int second = 0;
  auto stamp = [&] {
    return timestamp(fileIndex, ++second, random);
  };
  auto head = [&](const char* type) {
    append(out, "{\"parentUuid\":\"a1b2c3d4-0000-4000-8000-", std::to_string(random() % 1000000000000ULL),
           "\",\"isSidechain\":false,\"userType\":\"external\",\"cwd\":", quoted(cwd),
           ",\"sessionId\":", quoted(session), ",\"version\":\"2.0.14\",\"gitBranch\":\"main\",\"type\":\"", type,
           "\"");
  };
  auto shortLine = [&] {
    if (random() % 2 == 0) {
      append(out, "{\"type\":\"file-history-snapshot\",\"messageId\":\"m-", std::to_string(random()),
             "\",\"snapshot\":{\"messageId\":\"m-", std::to_string(random()),
             "\",\"trackedFileBackups\":{},\"timestamp\":\"", stamp(), "\"},\"isSnapshotUpdate\":false}\n");
    } else {
      head("system");
      append(out,
             ",\"subtype\":\"informational\",\"content\":\"Running PostToolUse hooks\u2026\",\"isMeta\":false,"
             "\"timestamp\":\"",
             stamp(), "\",\"uuid\":\"s-", std::to_string(random()), "\",\"level\":\"info\"}\n");
    }
  };
  while (out.size() < size) {
    head("user");
    append(out, ",\"message\":{\"role\":\"user\",\"content\":", quoted(prose(random, 60 + random() % 600)),
           "},\"uuid\":\"u-", std::to_string(random()), "\",\"timestamp\":\"", stamp(), "\"}\n");
    shortLine();
    const int steps = 3 + static_cast<int>(random() % 20);
    for (int step = 0; step < steps && out.size() < size; ++step) {
      const std::string id = "msg_01" + std::to_string(fileIndex) + "x" + std::to_string(message++);
      const std::string request = "req_011CT" + std::to_string(message);
      const unsigned cacheRead = static_cast<unsigned>(random() % 150000);
      const unsigned cacheWrite = static_cast<unsigned>(random() % 5000);
      // The blocks of this response: sometimes thinking, sometimes text, then
      // a tool call, mostly a short one (a command, a read, a search).
      std::vector<int> blocks;
      if (random() % 3 == 0) blocks.push_back(0);
      if (random() % 2 == 0) blocks.push_back(1);
      blocks.push_back(2);
      const unsigned tool = static_cast<unsigned>(random() % 20);
      for (std::size_t part = 0; part < blocks.size(); ++part) {
        const bool last = part + 1 == blocks.size();
        head("assistant");
        append(out, ",\"message\":{\"id\":", quoted(id),
               ",\"type\":\"message\",\"role\":\"assistant\",\"model\":\"claude-sonnet-4-5-20250929\",\"content\":");
        if (blocks[part] == 0) {
          append(out, "[{\"type\":\"thinking\",\"thinking\":", quoted(prose(random, 100 + random() % 1400)),
                 ",\"signature\":", quoted(opaque(random, 300 + random() % 500)), "}]");
        } else if (blocks[part] == 1) {
          append(out, "[{\"type\":\"text\",\"text\":", quoted(prose(random, 40 + random() % 500)), "}]");
        } else if (tool < 7) {
          append(out, "[{\"type\":\"tool_use\",\"id\":\"toolu_01\",\"name\":\"Bash\",\"input\":{\"command\":",
                 quoted(prose(random, 20 + random() % 120)), ",\"description\":\"Run the tests\"}}]");
        } else if (tool < 12) {
          append(out, "[{\"type\":\"tool_use\",\"id\":\"toolu_02\",\"name\":\"Read\",\"input\":{\"file_path\":",
                 quoted(cwd + "/src/app.ts"), "}}]");
        } else if (tool < 15) {
          append(out, "[{\"type\":\"tool_use\",\"id\":\"toolu_06\",\"name\":\"Grep\",\"input\":{\"pattern\":",
                 quoted(prose(random, 10 + random() % 30)), ",\"path\":", quoted(cwd + "/src"),
                 ",\"output_mode\":\"content\",\"-n\":true}}]");
        } else if (tool < 18) {
          append(out, "[{\"type\":\"tool_use\",\"id\":\"toolu_03\",\"name\":\"Edit\",\"input\":{\"file_path\":",
                 quoted(cwd + "/src/app.ts"), ",\"old_string\":", quoted(code(random, 100 + random() % 1500)),
                 ",\"new_string\":", quoted(code(random, 100 + random() % 1500)), "}}]");
        } else if (tool < 19) {
          append(out, "[{\"type\":\"tool_use\",\"id\":\"toolu_04\",\"name\":\"Write\",\"input\":{\"file_path\":",
                 quoted(cwd + "/src/new.ts"), ",\"content\":", quoted(code(random, 1000 + random() % 8000)), "}}]");
        } else {
          append(out,
                 "[{\"type\":\"tool_use\",\"id\":\"toolu_05\",\"name\":\"TodoWrite\",\"input\":{\"todos\":["
                 "{\"content\":\"Fix the build\",\"status\":\"completed\",\"activeForm\":\"Fixing\"},"
                 "{\"content\":\"Run the tests\",\"status\":\"in_progress\",\"activeForm\":\"Running\"}]}}]");
        }
        append(out, ",\"stop_reason\":", last ? "\"tool_use\"" : "null",
               ",\"stop_sequence\":null,\"usage\":{\"input_tokens\":", std::to_string(random() % 50),
               ",\"cache_creation_input_tokens\":", std::to_string(cacheWrite),
               ",\"cache_read_input_tokens\":", std::to_string(cacheRead),
               ",\"cache_creation\":{\"ephemeral_5m_input_tokens\":", std::to_string(cacheWrite),
               ",\"ephemeral_1h_input_tokens\":0},\"output_tokens\":", std::to_string(last ? random() % 2000 : 2),
               ",\"service_tier\":\"standard\"}},\"requestId\":\"", request, "\",\"uuid\":\"e5f6-",
               std::to_string(random()), "\",\"timestamp\":\"", stamp(), "\"}\n");
      }
      // The tool's result.
      head("user");
      if (tool >= 7 && tool < 12) {
        const std::string source = numberedSource(random, 1000 + random() % 30000);
        append(out,
               ",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"toolu_02\",\"type\":\"tool_result\","
               "\"content\":",
               quoted(source), "}]},\"uuid\":\"t-", std::to_string(random()), "\",\"timestamp\":\"", stamp(),
               "\",\"toolUseResult\":{\"type\":\"text\",\"file\":{\"filePath\":", quoted(cwd + "/src/app.ts"),
               ",\"content\":", quoted(source), ",\"numLines\":200,\"startLine\":1,\"totalLines\":200}}}\n");
      } else if (random() % 30 == 0) {
        append(out,
               ",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"toolu_06\",\"type\":\"tool_result\","
               "\"content\":[{\"type\":\"text\",\"text\":",
               quoted(prose(random, 1000 + random() % 4000)), "}]}]},\"uuid\":\"t-", std::to_string(random()),
               "\",\"timestamp\":\"", stamp(),
               "\",\"toolUseResult\":{\"status\":\"completed\",\"prompt\":", quoted(prose(random, 300)),
               ",\"totalDurationMs\":", std::to_string(random() % 100000),
               ",\"totalTokens\":", std::to_string(random() % 100000),
               ",\"usage\":{\"input_tokens\":", std::to_string(random() % 50),
               ",\"output_tokens\":", std::to_string(random() % 2000), "}}}\n");
      } else {
        const std::string output = prose(random, 50 + random() % 5000);
        append(out,
               ",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"toolu_01\",\"type\":\"tool_result\","
               "\"content\":",
               quoted(output), ",\"is_error\":false}]},\"uuid\":\"t-", std::to_string(random()), "\",\"timestamp\":\"",
               stamp(), "\",\"toolUseResult\":{\"stdout\":", quoted(output),
               ",\"stderr\":\"\",\"interrupted\":false,\"isImage\":false}}\n");
      }
      if (random() % 2 == 0) shortLine();
    }
  }
  return out;
}

// One Codex rollout of about `size` bytes: the session line with the base
// instructions, turn lines with the user's instructions, and then prompts,
// replies, reasoning and tool output, with a running token count after them on
// 30 % of the lines.
inline std::string codexTranscript(int fileIndex, std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(fileIndex) * 104729u + 7u);
  const std::string session = "0199c0de-" + std::to_string(fileIndex) + "-7000-8000-000000000000";
  const std::string cwd = "/home/ana/projects/tool-" + std::to_string(fileIndex % 40);
  std::string out;
  out.reserve(size + 16384);
  int lineCount = 0, usageCount = 0, second = 0;
  std::int64_t input = 0, cached = 0, output = 0;
  auto stamp = [&] {
    return timestamp(fileIndex, ++second, random);
  };
  append(out, "{\"timestamp\":\"", stamp(), "\",\"type\":\"session_meta\",\"payload\":{\"id\":", quoted(session),
         ",\"timestamp\":\"", stamp(), "\",\"cwd\":", quoted(cwd),
         ",\"originator\":\"codex_cli_rs\",\"cli_version\":\"0.46.0\",\"instructions\":", quoted(prose(random, 12000)),
         "}}\n");
  lineCount = 1;
  while (out.size() < size) {
    if (lineCount % 40 == 1) {
      append(out, "{\"timestamp\":\"", stamp(), "\",\"type\":\"turn_context\",\"payload\":{\"cwd\":", quoted(cwd),
             ",\"approval_policy\":\"on-request\",\"sandbox_policy\":{\"mode\":\"workspace-write\"},\"model\":",
             lineCount % 80 == 1 ? "\"gpt-5-codex\"" : "\"gpt-5.2-codex\"",
             ",\"effort\":\"medium\",\"user_instructions\":", quoted(prose(random, 3000)), "}}\n");
    } else if (usageCount * 10 < lineCount * 3) {
      input += random() % 20000;
      cached += random() % 15000;
      output += random() % 2000;
      append(out, "{\"timestamp\":\"", stamp(),
             "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":"
             "{\"input_tokens\":",
             std::to_string(input), ",\"cached_input_tokens\":", std::to_string(cached),
             ",\"output_tokens\":", std::to_string(output),
             ",\"reasoning_output_tokens\":0,\"total_tokens\":", std::to_string(input + output),
             "},\"last_token_usage\":{\"input_tokens\":", std::to_string(random() % 20000),
             ",\"cached_input_tokens\":0,\"output_tokens\":", std::to_string(random() % 2000),
             "}},\"rate_limits\":{\"primary\":{\"used_percent\":12.0,\"window_minutes\":300,\"resets_in_seconds\":",
             std::to_string(random() % 18000),
             "},\"secondary\":{\"used_percent\":3.0,\"window_minutes\":10080,"
             "\"resets_in_seconds\":",
             std::to_string(random() % 600000), "}}}}\n");
      ++usageCount;
    } else if (random() % 4 == 0) {
      append(out, "{\"timestamp\":\"", stamp(),
             "\",\"type\":\"response_item\",\"payload\":{\"type\":\"reasoning\",\"summary\":[{\"type\":"
             "\"summary_text\",\"text\":",
             quoted(prose(random, 200)), "}],\"encrypted_content\":", quoted(opaque(random, 1000 + random() % 5000)),
             "}}\n");
    } else if (random() % 3 == 0) {
      const bool user = random() % 2 == 0;
      append(out, "{\"timestamp\":\"", stamp(),
             "\",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":\"", user ? "user" : "assistant",
             "\",\"content\":[{\"type\":\"", user ? "input_text" : "output_text",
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
// first hit when its output is the null device. The processor time the command
// took (user and system) goes to `cpuSeconds` when given.
inline bool runOverFiles(std::vector<std::string> command, const std::vector<std::string>& files,
                         const std::string& output, double* cpuSeconds = nullptr) {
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
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  if (cpuSeconds) {
    *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;  // grep exits 1 for a file without a hit
}

// The least processor time of a few runs of `grep -c '"usage"'` (one thread)
// over the files: the floor a reader of the same bytes is held to.
inline double grepFloorSeconds(const std::vector<std::string>& files, const std::string& output) {
  double least = 0;
  for (int run = 0; run < 5; ++run) {
    double seconds = 0;
    if (!runOverFiles({"grep", "-c", "\"usage\""}, files, output, &seconds)) return 0;
    if (run == 0 || seconds < least) least = seconds;
  }
  return least;
}

// The processor time of the calling thread so far.
inline double threadCPUSeconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The peak resident size since the last reset, in bytes.
inline std::uint64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace lanternwick::generated
