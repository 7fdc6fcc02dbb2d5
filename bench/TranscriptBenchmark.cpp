// Reading Claude Code transcripts for their token use: about 1 GB of generated
// transcripts shaped as real sessions (files from 40 KB to 3 MB, long
// assistant turns with tool use, large tool results, many short lines), read from a warm
// page cache and summed by parseClaudeCode, side by side with `grep -c
// '"usage"'` (which only counts the lines we parse) and `wc -l` (which only
// counts lines) over the same files. Each reader's processor time on one
// thread is also held against grep's over the same files, measured in the
// same run ("cpuToGrep", the least of the iterations over the least of five
// greps; the target is 1.5 at most); Codex rollouts, a fifth as many, are read
// the same way. The token-usage reporter peer runs over the Claude Code files
// when LW_USAGE_PEER names its program, and is left out saying so when it names
// none (run as "<peer> daily --json --offline" with
// HOME at a folder whose .claude/projects holds the files). Then the same
// gigabyte as one transcript, read in pieces and whole, must give the same
// summary; the peak memory of the reading in pieces is reported, and of a
// search through one line of 60 MB.
//
// LW_TRANSCRIPT_MB sets the amount (default 1024). The data lives in a
// temporary folder under /tmp, removed when the program ends.

#include "LanternwickKit/Sessions/TranscriptParser.hpp"
#include "LanternwickKit/Sessions/TranscriptSearch.hpp"
#include "bench/GeneratedTranscripts.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

struct Corpus {
  std::string folder;
  std::vector<std::string> files;  // Claude Code's
  std::uint64_t bytes = 0;
  std::vector<std::string> codexFiles;
  std::uint64_t codexBytes = 0;

  Corpus() {
    const char* megabytes = std::getenv("LW_TRANSCRIPT_MB");
    const int count = megabytes ? std::max(1, std::atoi(megabytes)) : 1024;
    char pattern[] = "/tmp/lanternwick-transcripts-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    folder = pattern;
    // Where a Claude Code home keeps its transcripts, for the peer.
    std::filesystem::create_directories(folder + "/home/.claude/projects/bench");
    // Sessions of many sizes, as a real projects folder holds them.
    const std::size_t sizes[] = {40 << 10, 300 << 10, 1 << 20, 3 << 20};
    for (int index = 0; bytes < static_cast<std::uint64_t>(count) << 20; ++index) {
      std::string path = folder + "/home/.claude/projects/bench/" + std::to_string(index) + ".jsonl";
      std::string text = generated::claudeCodeTranscript(index, sizes[index % 4]);
      std::ofstream(path, std::ios::binary) << text;
      bytes += text.size();
      files.push_back(std::move(path));
    }
    std::filesystem::create_directories(folder + "/home/.codex/sessions/2026/03/01");
    for (int index = 0; index < std::max(1, count / 5); ++index) {
      std::string path =
          folder + "/home/.codex/sessions/2026/03/01/rollout-2026-03-01T10-00-00-" + std::to_string(index) + ".jsonl";
      std::string text = generated::codexTranscript(index, 1 << 20);
      std::ofstream(path, std::ios::binary) << text;
      codexBytes += text.size();
      codexFiles.push_back(std::move(path));
    }
    warm();
  }
  ~Corpus() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void warm() const {
    generated::warm(files);
    generated::warm(codexFiles);
  }
};

const Corpus& corpus() {
  static Corpus made;
  return made;
}

bool runOverFiles(std::vector<std::string> command) {
  return generated::runOverFiles(std::move(command), corpus().files, corpus().folder + "/output.txt");
}

// Every file read and summarised on one thread, its processor time held
// against grep's over the same files.
template <class Parse>
void readAndParse(benchmark::State& state, const std::vector<std::string>& files, std::uint64_t bytes, Parse parse) {
  const double floor = generated::grepFloorSeconds(files, corpus().folder + "/output.txt");
  double least = 0;
  std::int64_t messages = 0;
  for (auto _ : state) {
    const double start = generated::threadCPUSeconds();
    messages = 0;
    for (const std::string& path : files) {
      std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(path);
      if (!reader) {
        state.SkipWithError("a transcript could not be opened");
        return;
      }
      TranscriptSummary summary = parse(*reader, path);
      for (const UsageRow& row : summary.rows) messages += row.messages;
    }
    const double spent = generated::threadCPUSeconds() - start;
    if (least == 0 || spent < least) least = spent;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["grepCPUms"] = floor * 1e3;
  state.counters["cpuToGrep"] = floor > 0 ? least / floor : 0;
}

void BM_ReadAndParseClaudeCode(benchmark::State& state) {
  const DayCalendar calendar("Europe/Berlin");
  readAndParse(state, corpus().files, corpus().bytes, [&](TranscriptReader& reader, const std::string&) {
    return TranscriptParser::parseClaudeCode(reader, calendar);
  });
}
BENCHMARK(BM_ReadAndParseClaudeCode)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_ReadAndParseCodex(benchmark::State& state) {
  const DayCalendar calendar("Europe/Berlin");
  readAndParse(state, corpus().codexFiles, corpus().codexBytes, [&](TranscriptReader& reader, const std::string& path) {
    return TranscriptParser::parseCodex(reader, calendar, TranscriptParser::systemNow,
                                        std::filesystem::path(path).filename().string());
  });
}
BENCHMARK(BM_ReadAndParseCodex)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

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

// The token-usage reporter over the same files, from a home of its own.
void BM_UsageReporterPeer(benchmark::State& state) {
  const Corpus& data = corpus();
  const char* peer = std::getenv("LW_USAGE_PEER");
  const std::string home = "HOME=" + data.folder + "/home";
  for (auto _ : state) {
    std::vector<std::string> command = {peer, "daily", "--json", "--offline"};
    std::vector<char*> arguments;
    for (std::string& argument : command) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    std::vector<std::string> variables = {home, "PATH=/usr/local/bin:/usr/bin:/bin", "TZ=UTC", "LANG=C.UTF-8"};
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    const std::string output = data.folder + "/peer.json";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, peer, &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the peer failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
}
// Only with a peer to run; without one the run says so and goes on.
[[maybe_unused]] const bool peerRegistered = [] {
  if (std::getenv("LW_USAGE_PEER") == nullptr) {
    std::fprintf(stderr, "BM_UsageReporterPeer is left out: LW_USAGE_PEER names no peer program.\n");
    return false;
  }
  benchmark::RegisterBenchmark("BM_UsageReporterPeer", BM_UsageReporterPeer)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3)
      ->UseRealTime();
  return true;
}();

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
  auto now = [] {
    return Date(std::chrono::seconds(1'800'000'000));
  };
  for (auto _ : state) {
    generated::resetPeakResident();
    const std::uint64_t before = generated::peakResidentBytes();
    std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(single);
    if (!reader) {
      state.SkipWithError("the transcript could not be opened");
      break;
    }
    TranscriptSummary inPieces = TranscriptParser::parseClaudeCode(*reader, calendar, now);
    const std::uint64_t peak = generated::peakResidentBytes();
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

// A search through a transcript of one prompt of 60 MB, whose only hit lies
// near its end: the line is searched in windows, never parsed whole.
void BM_SearchOneLongLine(benchmark::State& state) {
  const std::string path = corpus().folder + "/long.jsonl";
  {
    std::mt19937 random(7);
    std::string text = generated::prose(random, std::size_t{60} << 20);
    text += " the Needle is here ";
    std::ofstream(path, std::ios::binary) << R"({"type":"user","message":{"role":"user","content":)"
                                          << generated::quoted(text) << R"(},"timestamp":"2026-03-01T10:00:00Z"})"
                                          << "\n";
  }
  for (auto _ : state) {
    generated::resetPeakResident();
    const std::uint64_t before = generated::peakResidentBytes();
    std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(path);
    if (!reader) {
      state.SkipWithError("the transcript could not be opened");
      break;
    }
    std::vector<TranscriptSearch::Match> found = TranscriptSearch::matches(*reader, "claude-code", "needle", 3);
    const std::uint64_t peak = generated::peakResidentBytes();
    state.counters["matches"] = static_cast<double>(found.size());
    state.counters["peakAboveStartMB"] = static_cast<double>(peak - std::min(peak, before)) / 1e6;
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_SearchOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace lanternwick
