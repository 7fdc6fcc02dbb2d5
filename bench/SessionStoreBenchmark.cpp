// The session store over a generated home folder: LW_SESSION_FILES (default
// 1000) Claude Code transcripts of 1 MB, 30 % of whose lines carry usage, in
// 40 project folders, plus a fifth as many Codex rollouts, found through the
// built-in rule pack.
//
// - The first refresh (no cache) reads and summarises every file from a warm
//   page cache, side by side with `grep -c '"usage"'` and `wc -l` over the
//   same files.
// - The re-scan of unchanged files: its time, and the number of transcripts it
//   read ("transcriptsRead", which must be 0).
// - A second read after a restart: a new store reads the cache file the first
//   refresh wrote and refreshes, beside a read of the same files without a
//   cache; both sum the usage rows as the app does. Its time must stay under
//   a tenth of the read without a cache, and the peak memory of each is
//   reported ("peakAboveStartMB").
// - `UsageSummary` over 1 million generated rows priced with the built-in
//   pack's prices, beside a plain loop that sums the same rows.
//
// The data lives in a temporary folder under /tmp, removed when the program ends.

#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "LanternwickKit/Sessions/UsageSummary.hpp"
#include "bench/GeneratedTranscripts.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lanternwick {
namespace {

const RulePack& builtInPack() {
  static const RulePack pack = [] {
    std::ifstream in(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::expected<RulePack, DecodingError> decoded = RulePack::decode(text.str());
    if (!decoded) std::abort();
    return std::move(*decoded);
  }();
  return pack;
}

struct Home {
  std::string folder;  // the temporary folder: home, cache and peers' output
  std::string home;
  std::vector<std::string> files;
  std::uint64_t bytes = 0;

  Home() {
    const char* count = std::getenv("LW_SESSION_FILES");
    const int claudeFiles = count ? std::max(1, std::atoi(count)) : 1000;
    char pattern[] = "/tmp/lanternwick-sessions-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    folder = pattern;
    home = folder + "/home";
    auto add = [&](const std::string& path, const std::string& text) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream(path, std::ios::binary) << text;
      bytes += text.size();
      files.push_back(path);
    };
    for (int index = 0; index < claudeFiles; ++index) {
      add(home + "/.claude/projects/-home-ana-projects-app-" + std::to_string(index % 40) + "/" +
              std::to_string(index) + ".jsonl",
          generated::claudeCodeTranscript(index, 1 << 20));
    }
    for (int index = 0; index < claudeFiles / 5; ++index) {
      char day[16];
      std::snprintf(day, sizeof day, "03/%02d", 1 + index % 28);
      add(home + "/.codex/sessions/2026/" + day + "/rollout-2026-03-01T10-00-00-" + std::to_string(index) + ".jsonl",
          generated::codexTranscript(index, 1 << 20));
    }
    generated::warm(files);
  }
  ~Home() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string cacheFile() const { return folder + "/state/sessions-cache-3.json"; }
};

const Home& generatedHome() {
  static Home made;
  return made;
}

void BM_FirstRefresh(benchmark::State& state) {
  const Home& data = generatedHome();
  std::int64_t read = 0;
  std::size_t summaries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(data.cacheFile());
    state.ResumeTiming();
    SessionStore store(builtInPack(), data.home, data.cacheFile());
    summaries = store.refresh().size();
    read = store.transcriptsParsed();
  }
  if (summaries != data.files.size()) state.SkipWithError("a transcript was not summarised");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
  state.counters["transcripts"] = static_cast<double>(summaries);
  state.counters["transcriptsRead"] = static_cast<double>(read);
}
BENCHMARK(BM_FirstRefresh)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_GrepCountUsage(benchmark::State& state) {
  const Home& data = generatedHome();
  for (auto _ : state) {
    if (!generated::runOverFiles({"grep", "-c", "\"usage\""}, data.files, data.folder + "/output.txt")) {
      state.SkipWithError("grep failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
}
BENCHMARK(BM_GrepCountUsage)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_WcLines(benchmark::State& state) {
  const Home& data = generatedHome();
  for (auto _ : state) {
    if (!generated::runOverFiles({"wc", "-l"}, data.files, data.folder + "/output.txt"))
      state.SkipWithError("wc failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_UnchangedRescan(benchmark::State& state) {
  const Home& data = generatedHome();
  SessionStore store(builtInPack(), data.home, data.cacheFile());
  store.refresh();
  const std::int64_t before = store.transcriptsParsed();
  std::size_t summaries = 0;
  for (auto _ : state) summaries = store.refresh().size();
  state.counters["transcripts"] = static_cast<double>(summaries);
  state.counters["transcriptsRead"] = static_cast<double>(store.transcriptsParsed() - before);
  if (store.transcriptsParsed() != before) state.SkipWithError("an unchanged transcript was read again");
}
BENCHMARK(BM_UnchangedRescan)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// One read of every transcript as the app makes it after a start: a new store,
// a refresh, the rows summed. The peak memory above what the process held
// before it goes to the counters.
void readAsAfterAStart(benchmark::State& state, const std::optional<std::string>& cacheFile) {
  const Home& data = generatedHome();
  std::int64_t read = 0;
  std::int64_t messages = 0;
  double peakAboveStart = 0;
  for (auto _ : state) {
    state.PauseTiming();
    generated::resetPeakResident();
    const std::uint64_t before = generated::peakResidentBytes();
    state.ResumeTiming();
    SessionStore store(builtInPack(), data.home, cacheFile);
    const std::vector<UsageRow> rows = SessionStore::usageRows(store.refresh());
    messages = 0;
    for (const UsageRow& row : rows) messages += row.messages;
    read = store.transcriptsParsed();
    state.PauseTiming();
    const std::uint64_t peak = generated::peakResidentBytes();
    peakAboveStart = std::max(peakAboveStart, static_cast<double>(peak - std::min(peak, before)) / 1e6);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes));
  state.counters["transcriptsRead"] = static_cast<double>(read);
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["peakAboveStartMB"] = peakAboveStart;
}

void BM_ReadWithoutCache(benchmark::State& state) { readAsAfterAStart(state, std::nullopt); }
BENCHMARK(BM_ReadWithoutCache)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_SecondReadFromCacheFile(benchmark::State& state) {
  const Home& data = generatedHome();
  {
    SessionStore first(builtInPack(), data.home, data.cacheFile());
    first.refresh();
  }
  state.counters["cacheFileMB"] = static_cast<double>(std::filesystem::file_size(data.cacheFile())) / 1e6;
  readAsAfterAStart(state, data.cacheFile());
  if (state.counters["transcriptsRead"] != 0) state.SkipWithError("an unchanged transcript was read again");
}
BENCHMARK(BM_SecondReadFromCacheFile)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// 1 million rows over 90 days, 40 projects, both tools and models that the
// built-in prices name, and one they don't.
const std::vector<UsageRow>& generatedRows() {
  static const std::vector<UsageRow> rows = [] {
    const char* models[] = {"claude-sonnet-4-5-20250929",
                            "claude-opus-4-1-20250805",
                            "claude-haiku-4-5",
                            "gpt-5-codex",
                            "gpt-5",
                            "o3",
                            "unknown",
                            "local-model-7b"};
    std::mt19937 random(42);
    std::vector<UsageRow> made;
    made.reserve(1'000'000);
    for (int index = 0; index < 1'000'000; ++index) {
      char day[16];
      std::snprintf(day, sizeof day, "2026-%02d-%02d", 1 + index % 3, 1 + index % 28);
      const char* model = models[random() % std::size(models)];
      auto upTo = [&random](std::int64_t limit) {
        return static_cast<std::int64_t>(random() % limit);
      };
      made.push_back(UsageRow{day, index % 5 == 0 ? "codex" : "claude-code", model,
                              "/home/ana/projects/app-" + std::to_string(index % 40), upTo(50), upTo(2000), upTo(90000),
                              upTo(5000), upTo(100), 1});
    }
    return made;
  }();
  return rows;
}

void BM_UsageSummaryOverall(benchmark::State& state) {
  const UsageSummary summary{generatedRows(),
                             UsagePricer(builtInPack().defaults.modelPrices.value_or(std::vector<ModelPrice>{}))};
  for (auto _ : state) benchmark::DoNotOptimize(summary.overall());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * summary.rows.size()));
  state.counters["prices"] = static_cast<double>(summary.pricer.prices().size());
}
BENCHMARK(BM_UsageSummaryOverall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UsageSummaryEveryGrouping(benchmark::State& state) {
  const UsageSummary summary{generatedRows(),
                             UsagePricer(builtInPack().defaults.modelPrices.value_or(std::vector<ModelPrice>{}))};
  for (auto _ : state) {
    benchmark::DoNotOptimize(summary.overall());
    benchmark::DoNotOptimize(summary.byDay());
    benchmark::DoNotOptimize(summary.byProject("/home/ana"));
    benchmark::DoNotOptimize(summary.byModel());
    benchmark::DoNotOptimize(summary.byTool());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * summary.rows.size() * 5));
}
BENCHMARK(BM_UsageSummaryEveryGrouping)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same rows' tokens and messages summed, no prices, no groups.
void BM_PlainSumLoop(benchmark::State& state) {
  const std::vector<UsageRow>& rows = generatedRows();
  for (auto _ : state) {
    std::int64_t tokens = 0, messages = 0;
    for (const UsageRow& row : rows) {
      tokens += row.input + row.output + row.cacheRead + row.cacheWrite + row.cacheWriteLong;
      messages += row.messages;
    }
    benchmark::DoNotOptimize(tokens);
    benchmark::DoNotOptimize(messages);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_PlainSumLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lanternwick
