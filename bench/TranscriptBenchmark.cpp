// Reading Claude Code transcripts for their token use: about 1 GB of generated
// transcripts in 1 MB files, 30 % of whose lines carry usage, read from a warm
// page cache and summed by parseClaudeCode, side by side with `grep -c
// '"usage"'` (which only counts the lines we parse) and `wc -l` (which only
// counts lines) over the same files. Then the same gigabyte as one transcript,
// read in pieces and whole, must give the same summary; the peak memory of the
// reading in pieces is reported.
//
// LW_TRANSCRIPT_MB sets the amount (default 1024). The data lives in a
// temporary folder under /tmp, removed when the program ends.

#include "LanternwickKit/Sessions/TranscriptParser.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace lanternwick {
namespace {

std::string quoted(const std::string& text) {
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
void append(std::string& out, const Pieces&... pieces) {
  (out.append(std::string_view(pieces)), ...);
}

std::string prose(std::mt19937& random, std::size_t length) {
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

// One file of about `size` bytes: prompts, tool results and assistant
// messages, the messages written over one to three lines each, so that 30 %
// of the lines carry "usage".
std::string generatedTranscript(int fileIndex, std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(fileIndex) * 7919u + 1u);
  const std::string session = "5f0c" + std::to_string(fileIndex) + "-0000-4000-8000-000000000000";
  const std::string cwd = "/home/ana/projects/app-" + std::to_string(fileIndex % 40);
  std::string out;
  out.reserve(size + 16384);
  int lineCount = 0, usageCount = 0, message = 0;
  int second = 0;
  auto stamp = [&] {
    ++second;
    char text[40];
    std::snprintf(text, sizeof text, "2026-03-%02dT%02d:%02d:%02d.%03dZ", 1 + fileIndex % 28, second / 3600 % 24,
                  second / 60 % 60, second % 60, static_cast<int>(random() % 1000));
    return std::string(text);
  };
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

struct Corpus {
  std::string folder;
  std::vector<std::string> files;
  std::uint64_t bytes = 0;

  Corpus() {
    const char* megabytes = std::getenv("LW_TRANSCRIPT_MB");
    const int count = megabytes ? std::max(1, std::atoi(megabytes)) : 1024;
    char pattern[] = "/tmp/lanternwick-transcripts-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    folder = pattern;
    for (int index = 0; index < count; ++index) {
      std::string path = folder + "/" + std::to_string(index) + ".jsonl";
      std::string text = generatedTranscript(index, 1 << 20);
      std::ofstream(path, std::ios::binary) << text;
      bytes += text.size();
      files.push_back(std::move(path));
    }
    warm();
  }
  ~Corpus() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Every file read once, so that every contender reads from the page cache.
  void warm() const {
    std::vector<char> buffer(1 << 20);
    for (const std::string& path : files) {
      std::FILE* file = std::fopen(path.c_str(), "rb");
      while (file && std::fread(buffer.data(), 1, buffer.size(), file) > 0) {
      }
      if (file) std::fclose(file);
    }
  }
};

const Corpus& corpus() {
  static Corpus made;
  return made;
}

// Runs a command with the corpus's files as its last arguments; false when it
// could not run or failed. The output goes to a file: GNU grep stops at the
// first hit when its output is the null device.
bool runOverFiles(std::vector<std::string> command) {
  for (const std::string& file : corpus().files) command.push_back(file);
  std::vector<char*> arguments;
  for (std::string& argument : command) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = corpus().folder + "/output.txt";
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;  // grep exits 1 for a file without a hit
}

void BM_ReadAndParseClaudeCode(benchmark::State& state) {
  const Corpus& data = corpus();
  const DayCalendar calendar("Europe/Berlin");
  std::int64_t messages = 0;
  for (auto _ : state) {
    messages = 0;
    for (const std::string& path : data.files) {
      std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(path);
      if (!reader) {
        state.SkipWithError("a transcript could not be opened");
        return;
      }
      TranscriptSummary summary = TranscriptParser::parseClaudeCode(*reader, calendar);
      for (const UsageRow& row : summary.rows) messages += row.messages;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
  state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_ReadAndParseClaudeCode)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_GrepCountUsage(benchmark::State& state) {
  const Corpus& data = corpus();
  for (auto _ : state) {
    if (!runOverFiles({"grep", "-c", "\"usage\""})) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
}
BENCHMARK(BM_GrepCountUsage)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_WcLines(benchmark::State& state) {
  const Corpus& data = corpus();
  for (auto _ : state) {
    if (!runOverFiles({"wc", "-l"})) state.SkipWithError("wc failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// The peak resident size since the last reset, in bytes.
std::uint64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_OneTranscriptInPiecesAndWhole(benchmark::State& state) {
  const Corpus& data = corpus();
  const std::string single = data.folder + "/single.jsonl";
  {
    std::ofstream out(single, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    for (const std::string& path : data.files) {
      std::ifstream in(path, std::ios::binary);
      out << in.rdbuf();
    }
  }
  const DayCalendar calendar("UTC");
  auto now = [] { return Date(std::chrono::seconds(1'800'000'000)); };
  for (auto _ : state) {
    resetPeakResident();
    const std::uint64_t before = peakResidentBytes();
    std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(single);
    if (!reader) {
      state.SkipWithError("the transcript could not be opened");
      break;
    }
    TranscriptSummary inPieces = TranscriptParser::parseClaudeCode(*reader, calendar, now);
    const std::uint64_t peak = peakResidentBytes();
    state.counters["piecesPeakMB"] = static_cast<double>(peak) / 1e6;
    state.counters["piecesPeakAboveStartMB"] = static_cast<double>(peak - std::min(peak, before)) / 1e6;

    std::string whole;
    whole.resize(std::filesystem::file_size(single));
    std::ifstream(single, std::ios::binary).read(whole.data(), static_cast<std::streamsize>(whole.size()));
    TranscriptSummary fromWhole = TranscriptParser::parseClaudeCode(whole, calendar, now);
    if (!(inPieces == fromWhole)) state.SkipWithError("reading in pieces gave another summary");
    std::int64_t messages = 0;
    for (const UsageRow& row : inPieces.rows) messages += row.messages;
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["rows"] = static_cast<double>(inPieces.rows.size());
    state.counters["sameSummary"] = inPieces == fromWhole ? 1 : 0;
  }
  std::filesystem::remove(single);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes * 2));
}
BENCHMARK(BM_OneTranscriptInPiecesAndWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace lanternwick
