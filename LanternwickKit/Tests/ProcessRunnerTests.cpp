#include "LanternwickKit/System/ProcessRunner.hpp"

#include "LanternwickKit/Platform/Signals.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace lanternwick {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::optional<ProcessRunner::Output> shell(const std::string& script, double timeLimit = 10,
                                           std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"-c", script};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return ProcessRunner::run("/bin/sh", arguments, std::nullopt, std::nullopt, timeLimit);
}

struct ProcessInfo {
  long pid = 0;
  char state = 0;
  long parent = 0;
  long group = 0;
};

std::vector<ProcessInfo> processes() {
  std::vector<ProcessInfo> found;
  DIR* proc = ::opendir("/proc");
  while (struct dirent* entry = proc ? ::readdir(proc) : nullptr) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    ProcessInfo info{pid};
    std::istringstream fields(stat.substr(close + 1));
    fields >> info.state >> info.parent >> info.group;
    found.push_back(info);
  }
  if (proc) ::closedir(proc);
  return found;
}

// Waits until no live process of the group is left and this program has no
// zombie child; false when that doesn't happen within the time given.
bool groupGoneAndNoZombies(long group, double seconds) {
  auto start = Clock::now();
  while (secondsSince(start) < seconds) {
    bool clean = true;
    for (const ProcessInfo& process : processes()) {
      // A killed grandchild may linger as a zombie until init gets to it:
      // it is dead, and not this program's to reap.
      bool liveMember = process.group == group && process.state != 'Z';
      bool ownZombie = process.parent == ::getpid() && process.state == 'Z';
      if (liveMember || ownZombie) clean = false;
    }
    if (clean) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

long firstLineNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

TEST(ProcessRunnerTests, ReportsStatusAndBothOutputsOfARealCommand) {
  struct Case {
    const char* name;
    std::string script;
    int32_t status;
    std::string stdout;
    std::string stderr;
  };
  const Case cases[] = {
      {"silent success", "exit 0", 0, "", ""},
      {"one letter on standard error", "printf e >&2; exit 3", 3, "", "e"},
      {"both streams, untrimmed", "printf ' out\\n'; printf 'err\\n' >&2", 0, " out\n", "err\n"},
      {"bytes that are not UTF-8", "printf 'a\\377b\\300'", 0, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", ""},
      {"standard input is at its end", "cat; echo read", 0, "read\n", ""},
      {"ended by a signal", "kill -TERM $$", 15, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = Clock::now();
    auto output = shell(c.script);
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, (ProcessRunner::Output{c.status, c.stdout, c.stderr, false}));
    EXPECT_LT(secondsSince(start), 1.0);
  }
}

TEST(ProcessRunnerTests, PassesArgumentsFolderAndEnvironmentUnchanged) {
  TemporaryFolder folder;
  auto output = ProcessRunner::run("/bin/sh", {"-c", "pwd; printf '[%s]' \"$@\"", "zero", "a b", "", "$HOME", "*"},
                                   folder.path(), std::nullopt, 5);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->stdout, folder.path() + "\n[a b][][$HOME][*]");

  auto only = ProcessRunner::run("/usr/bin/env", {}, std::nullopt, ProcessRunner::Environment{{"ONLY", "1"}}, 5);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->stdout, "ONLY=1\n");

  ScopedVariable marker("LANTERNWICK_TEST_MARKER", "inherited");
  auto inherited = shell("printf %s \"$LANTERNWICK_TEST_MARKER\"");
  ASSERT_TRUE(inherited);
  EXPECT_EQ(inherited->stdout, "inherited");
}

TEST(ProcessRunnerTests, WhatCannotBeStartedGivesNoOutput) {
  TemporaryFolder folder;
  std::ofstream(folder / "no-shebang") << "echo hello\n";
  ::chmod((folder / "no-shebang").c_str(), 0755);
  std::ofstream(folder / "not-executable") << "#!/bin/sh\necho hello\n";
  ::chmod((folder / "not-executable").c_str(), 0644);
  struct Case {
    const char* name;
    std::string executable;
    std::vector<std::string> arguments;
    std::optional<std::string> folder;
    std::optional<ProcessRunner::Environment> environment;
  };
  const Case cases[] = {
      {"missing program", folder / "missing", {}, std::nullopt, std::nullopt},
      {"missing working folder", "/bin/sh", {"-c", "true"}, folder / "missing", std::nullopt},
      {"file without a shebang", folder / "no-shebang", {}, std::nullopt, std::nullopt},
      {"file that is not executable", folder / "not-executable", {}, std::nullopt, std::nullopt},
      {"a folder", folder.path(), {}, std::nullopt, std::nullopt},
      {"empty path", "", {}, std::nullopt, std::nullopt},
      {"argument holding NUL", "/bin/echo", {std::string("a\0b", 3)}, std::nullopt, std::nullopt},
      {"variable name with '='", "/bin/true", {}, std::nullopt, ProcessRunner::Environment{{"A=B", "c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProcessRunner::run(c.executable, c.arguments, c.folder, c.environment, 5), std::nullopt);
  }
  EXPECT_TRUE(groupGoneAndNoZombies(-1, 1));
}

TEST(ProcessRunnerTests, ChildStartsInItsOwnGroupWithDefaultSignalsAndNothingInherited) {
  ignoreBrokenPipeSignal();
  int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaked, 3);
  auto output = shell(
      "echo $$; cut -d' ' -f5 /proc/self/stat; readlink /proc/self/fd/0; "
      "grep -E '^Sig(Blk|Ign)' /proc/self/status; ls /proc/self/fd | tr '\\n' ' '; echo; yes | head -c 2");
  ::close(leaked);
  ASSERT_TRUE(output);
  std::istringstream lines(output->stdout);
  std::string shellPid, group, input, blocked, ignored, descriptors, yes;
  std::getline(lines, shellPid);
  std::getline(lines, group);
  std::getline(lines, input);
  std::getline(lines, blocked);
  std::getline(lines, ignored);
  std::getline(lines, descriptors);
  std::getline(lines, yes, '\0');
  EXPECT_EQ(group, shellPid);
  EXPECT_EQ(input, "/dev/null");
  // The C library's own two real-time signals may show as ignored; every
  // signal a program can meet is back at its default.
  auto standardSignals = [](const std::string& line) {
    return std::strtoull(line.substr(line.find('\t') + 1).c_str(), nullptr, 16) & 0x7fffffffULL;
  };
  EXPECT_TRUE(blocked.starts_with("SigBlk:\t"));
  EXPECT_TRUE(ignored.starts_with("SigIgn:\t"));
  EXPECT_EQ(standardSignals(blocked), 0u) << blocked;
  EXPECT_EQ(standardSignals(ignored), 0u) << ignored;
  EXPECT_EQ(descriptors, "0 1 2 3 ");  // 3 is the listing's own
  // With SIGPIPE ignored in the child, `yes` would complain of a broken pipe.
  EXPECT_EQ(yes, "y\n");
  EXPECT_EQ(output->stderr, "");
}

TEST(ProcessRunnerTests, TimeOutEndsTheChildOnTime) {
  auto start = Clock::now();
  auto output = shell("echo $$; exec sleep 30", 0.3);
  double elapsed = secondsSince(start);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  EXPECT_EQ(output->status, 15);
  EXPECT_GE(elapsed, 0.3);
  EXPECT_LT(elapsed, 1.0);
  EXPECT_TRUE(groupGoneAndNoZombies(firstLineNumber(output->stdout), 1));
}

TEST(ProcessRunnerTests, ZeroTimeLimitEndsAnyRunningChildAtOnce) {
  auto start = Clock::now();
  auto output = ProcessRunner::run("/bin/sleep", {"5"}, std::nullopt, std::nullopt, 0);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  EXPECT_EQ(output->status, 15);
  EXPECT_LT(secondsSince(start), 0.5);
}

TEST(ProcessRunnerTests, ChildIgnoringSIGTERMIsReportedRunningThenKilledWithItsGroup) {
  auto start = Clock::now();
  auto output = shell("echo $$; trap '' TERM; sleep 30 & sleep 30", 0.5);
  double elapsed = secondsSince(start);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  EXPECT_EQ(output->status, -1);
  // Time limit, 1 s for the child to end, 1 s and 0.2 s for the two streams.
  EXPECT_GE(elapsed, 2.6);
  EXPECT_LT(elapsed, 3.4);
  long group = firstLineNumber(output->stdout);
  ASSERT_GT(group, 1);
  EXPECT_FALSE(groupGoneAndNoZombies(group, 0.5)) << "killed before the grace period";
  EXPECT_TRUE(groupGoneAndNoZombies(group, ProcessRunner::killGraceSeconds + 3));
}

TEST(ProcessRunnerTests, TimeOutEndsAGrandchildThatOutlivesTheChild) {
  // As when `npx` is stopped but the server it started ignores SIGTERM.
  auto output = shell("echo $$; (trap '' TERM; exec sleep 30) & exec sleep 30", 0.3);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  EXPECT_EQ(output->status, 15);
  EXPECT_TRUE(groupGoneAndNoZombies(firstLineNumber(output->stdout), ProcessRunner::killGraceSeconds + 3));
}

TEST(ProcessRunnerTests, ChildReapedBySomeoneElseStillEndsTheRun) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGCHLD, &ignore, &old);
  auto start = Clock::now();
  auto output = shell("echo hi", 5);
  ::sigaction(SIGCHLD, &old, nullptr);
  ASSERT_TRUE(output);
  EXPECT_FALSE(output->timedOut);
  EXPECT_EQ(output->stdout, "hi\n");
  EXPECT_LT(secondsSince(start), 1.0);
}

TEST(ProcessRunnerTests, MegabytesOnBothStreamsDoNotDeadlock) {
  auto start = Clock::now();
  auto output = shell(
      "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o; "
      "head -c 1000000 /dev/zero | tr '\\0' e >&2",
      20);
  ASSERT_TRUE(output);
  EXPECT_FALSE(output->timedOut);
  EXPECT_EQ(output->status, 0);
  EXPECT_EQ(output->stdout, std::string(3000000, 'o'));
  EXPECT_EQ(output->stderr, std::string(4000000, 'e'));
  EXPECT_LT(secondsSince(start), 10.0);
}

TEST(ProcessRunnerTests, EightParallelRunsEachReturnPromptly) {
  // A long run alongside: if any pipe leaked into another child, the short
  // runs would wait for that child's end.
  std::thread slow([] { (void)shell("sleep 2", 10); });
  std::vector<std::thread> threads;
  std::vector<std::string> failures(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        auto output = shell("sleep 0.1; echo \"$0\"", 10, {std::to_string(t)});
        double elapsed = secondsSince(start);
        if (!output || output->stdout != std::to_string(t) + "\n" || output->status != 0) {
          failures[t] = "wrong output";
        } else if (elapsed > 1.1) {  // a leaked pipe would cost the 1.2 s of end-of-file waits
          failures[t] = "took " + std::to_string(elapsed) + " s";
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  slow.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace
}  // namespace lanternwick
