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
#include "bench/GeneratedTranscripts.hpp"

#include <unistd.h>

#include <benchmark/benchmark.h>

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
      std::string text = generated::claudeCodeTranscript(index, 1 << 20);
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

  void warm() const { generated::warm(files); }
};

const Corpus& corpus() {
  static Corpus made;
  return made;
}

bool runOverFiles(std::vector<std::string> command) {
  return generated::runOverFiles(std::move(command), corpus().files, corpus().folder + "/output.txt");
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
