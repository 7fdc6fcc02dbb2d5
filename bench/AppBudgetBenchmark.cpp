// What the app costs a desktop it runs on all day, beside an empty Qt Widgets
// window as the floor, both started as whole processes side by side in one
// run (see bench/AppBudget):
//
// - BM_StartToFirstPaint: from just before the process is started to the end
//   of its first window's first paint, warm (after a start not counted), the
//   floor and the app in turn. Counters: floor_ms and app_ms (medians) and
//   ratio (the median of the pairs' app/floor; goal: at most 2).
// - BM_ResidentMemory: the resident size after that first paint, and the
//   app's after its first and its 100th live pass (servers, live sessions,
//   free space, one after the other). Counters in MB; over_floor_MB (goal: at
//   most 60) and growth_after_pass1_MB (goal: about 0).
// - BM_IdleCPU: the app with no window open, after it settled: CPU time
//   (its threads and the programs it ran) per minute, as a percentage of one
//   core (goal: under 1). LW_BUDGET_IDLE_SECONDS sets the minute's length.
//
// Each process gets a temporary home and XDG folders (never the real ones) and
// a private session bus; without DISPLAY they paint offscreen.
//
//   xvfb-run -a scripts/bench AppBudgetBenchmark

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::int64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Run {
  std::int64_t started = 0;              // just before the spawn
  std::map<std::string, double> values;  // what the child reported
  int status = -1;
};

// Starts `argv` with `environment`, reads its "key=value" lines to the end and
// reaps it.
Run runChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  Run run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args, env;
  for (const std::string& each : argv) args.push_back(const_cast<char*>(each.c_str()));
  args.push_back(nullptr);
  for (const std::string& each : environment) env.push_back(const_cast<char*>(each.c_str()));
  env.push_back(nullptr);
  pid_t pid = 0;
  run.started = monotonicNanoseconds();
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return run;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  ::waitpid(pid, &run.status, 0);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (const std::size_t equals = line.find('='); equals != std::string::npos) {
      run.values[line.substr(0, equals)] = std::strtod(line.c_str() + equals + 1, nullptr);
    }
    start = end + 1;
  }
  return run;
}

// The temporary home, the private session bus and the two programs, for the
// whole run.
class Setting {
 public:
  Setting() {
    const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    app_ = (self / "AppBudgetApp").string();
    floor_ = (self / "AppBudgetFloor").string();
    if (!fs::exists(app_) || !fs::exists(floor_)) {
      problem_ = "AppBudgetApp and AppBudgetFloor weren't built (the app needs Qt 6: scripts/install-deps app)";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "lanternwick-budget-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      problem_ = "no temporary folder";
      return;
    }
    home_ = pattern;
    for (const char* folder : {".config", ".local/share", ".local/state", ".cache", "runtime"}) {
      fs::create_directories(fs::path(home_) / folder);
    }
    fs::permissions(fs::path(home_) / "runtime", fs::perms::owner_all);
    startBus();
    environment_ = {"HOME=" + home_,
                    "XDG_CONFIG_HOME=" + home_ + "/.config",
                    "XDG_DATA_HOME=" + home_ + "/.local/share",
                    "XDG_STATE_HOME=" + home_ + "/.local/state",
                    "XDG_CACHE_HOME=" + home_ + "/.cache",
                    "XDG_RUNTIME_DIR=" + home_ + "/runtime",
                    "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
                    "LANG=C.UTF-8"};
    if (!busAddress_.empty()) environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    if (const char* display = getenv("DISPLAY"); display && *display) {
      environment_.push_back(std::string("DISPLAY=") + display);
      if (const char* authority = getenv("XAUTHORITY")) environment_.push_back(std::string("XAUTHORITY=") + authority);
      environment_.push_back("QT_QPA_PLATFORM=xcb");
    } else {
      environment_.push_back("QT_QPA_PLATFORM=offscreen");
    }
  }

  ~Setting() {
    if (busPid_ > 0) {
      ::kill(busPid_, SIGTERM);
      ::waitpid(busPid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!home_.empty()) fs::remove_all(home_, ignored);
  }

  const std::optional<std::string>& problem() const { return problem_; }
  Run floor() const { return runChild({floor_}, environment_); }
  Run app(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{app_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runChild(argv, environment_);
  }
  bool offscreen() const { return !getenv("DISPLAY") || !*getenv("DISPLAY"); }

 private:
  // A dbus-daemon of our own, so single-instance names and notifications
  // never reach the user's session.
  void startBus() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    const int spawned = ::posix_spawn(&busPid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      busPid_ = 0;
      ::close(out[0]);
      return;
    }
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') busAddress_ += c;
    ::close(out[0]);
  }

  std::string app_, floor_, home_, busAddress_;
  pid_t busPid_ = 0;
  std::vector<std::string> environment_;
  std::optional<std::string> problem_;
};

Setting& setting() {
  static Setting shared;
  return shared;
}

// The shared setting, or none (and the benchmark skipped) when it can't run.
Setting* readySetting(benchmark::State& state) {
  Setting& shared = setting();
  if (!shared.problem()) return &shared;
  state.SkipWithError(shared.problem()->c_str());
  return nullptr;
}

double paintMilliseconds(const Run& run) {
  auto painted = run.values.find("painted_ns");
  if (painted == run.values.end()) return -1;
  return (painted->second - static_cast<double>(run.started)) / 1e6;
}

void BM_StartToFirstPaint(benchmark::State& state) {
  Setting* ready = readySetting(state);
  if (!ready) return;
  Setting& here = *ready;
  constexpr int pairs = 10;
  std::vector<double> floorTimes, appTimes, ratios;
  for (auto _ : state) {
    // Warm: the first start of each fills the caches (fonts, libraries, the home).
    (void)here.floor();
    (void)here.app({"--first-paint"});
    for (int pair = 0; pair < pairs; ++pair) {
      // Alternating which goes first, so a drift in the machine's speed falls on both.
      double floorTime = 0, appTime = 0;
      if (pair % 2 == 0) {
        floorTime = paintMilliseconds(here.floor());
        appTime = paintMilliseconds(here.app({"--first-paint"}));
      } else {
        appTime = paintMilliseconds(here.app({"--first-paint"}));
        floorTime = paintMilliseconds(here.floor());
      }
      if (floorTime <= 0 || appTime <= 0) {
        state.SkipWithError("a start reported no painted window");
        return;
      }
      floorTimes.push_back(floorTime);
      appTimes.push_back(appTime);
      ratios.push_back(appTime / floorTime);
    }
    state.SetIterationTime(median(appTimes) / 1e3);
  }
  state.counters["floor_ms"] = median(floorTimes);
  state.counters["app_ms"] = median(appTimes);
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  if (here.offscreen()) state.SetLabel("offscreen (no DISPLAY)");
}
BENCHMARK(BM_StartToFirstPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ResidentMemory(benchmark::State& state) {
  Setting* ready = readySetting(state);
  if (!ready) return;
  Setting& here = *ready;
  constexpr int runs = 3;
  std::vector<double> floorSizes, startSizes, firstSizes, lastSizes;
  for (auto _ : state) {
    for (int run = 0; run < runs; ++run) {
      const Run floor = here.floor();
      const Run app = here.app({"--passes", "100"});
      auto megabytes = [](const Run& each, const char* key) {
        auto found = each.values.find(key);
        return found == each.values.end() ? -1.0 : found->second / 1024.0;
      };
      floorSizes.push_back(megabytes(floor, "rss_start_kb"));
      startSizes.push_back(megabytes(app, "rss_start_kb"));
      firstSizes.push_back(megabytes(app, "rss_pass1_kb"));
      lastSizes.push_back(megabytes(app, "rss_last_pass_kb"));
      if (lastSizes.back() < 0 || floorSizes.back() < 0) {
        state.SkipWithError("a run reported no resident size");
        return;
      }
    }
  }
  const double floorSize = median(floorSizes);
  state.counters["floor_MB"] = floorSize;
  state.counters["start_MB"] = median(startSizes);
  state.counters["pass1_MB"] = median(firstSizes);
  state.counters["pass100_MB"] = median(lastSizes);
  state.counters["over_floor_MB"] = median(lastSizes) - floorSize;
  state.counters["growth_after_pass1_MB"] = median(lastSizes) - median(firstSizes);
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleCPU(benchmark::State& state) {
  Setting* ready = readySetting(state);
  if (!ready) return;
  Setting& here = *ready;
  const char* seconds = getenv("LW_BUDGET_IDLE_SECONDS");
  const int window = seconds ? std::max(1, std::atoi(seconds)) : 60;
  // Long enough for the start's own work (the first check, the suggestions,
  // the first disk scan) to end.
  constexpr int settle = 15;
  Run run;
  for (auto _ : state) run = here.app({"--idle", std::to_string(settle), std::to_string(window)});
  auto cpu = run.values.find("idle_cpu_seconds");
  auto wall = run.values.find("idle_wall_seconds");
  if (cpu == run.values.end() || wall == run.values.end() || wall->second <= 0) {
    state.SkipWithError("the idle run reported nothing");
    return;
  }
  state.counters["cpu_s_per_minute"] = cpu->second / wall->second * 60;
  state.counters["percent_of_one_core"] = cpu->second / wall->second * 100;
  state.counters["idle_MB"] = run.values["rss_idle_kb"] / 1024.0;
}
BENCHMARK(BM_IdleCPU)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
