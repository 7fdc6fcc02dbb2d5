/*
 * Runs real shell commands and system programs through the process runner and checks what comes
 * back: status, both output streams, the time-out and cut marks, or the reason a start failed.
 * Many scripts print their own pid first, which is also their process group, so a test can later
 * ask whether that whole group is gone. Several tests measure elapsed time, with bounds tied to
 * the runner's time limit and grace period, so changing those waits means changing the bounds.
 * Tests that alter signal handling or the current folder do so for the whole test process.
 */
#include "LanternwickKit/Platform/Signals.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/Tests/Support/CurrentFolder.hpp"
#include "LanternwickKit/Tests/Support/ProcessGroups.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace lanternwick {
namespace {

using Clock = TestClock;

// Arguments in extra follow the script, and the shell takes the first of them as $0 and the next
// as $1. Folder and environment are left unset, so the child takes both from the test process.
std::expected<ProcessRunner::Output, ProcessError> shell(const std::string& script, double timeLimit = 10,
                                                         std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"-c", script};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return ProcessRunner::run("/bin/sh", arguments, std::nullopt, std::nullopt, timeLimit);
}

// Reading stops at the first character that is not part of a number, here the newline after the
// pid. Text that does not start with a number gives 0, which the callers that need a real pid
// check for.
long firstLineNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

TEST(ProcessRunnerTests, ReportsStatusAndBothOutputsOfARealCommand) {
  struct Case {
    const char* name;
    std::string script;
    int32_t status;
    std::string standardOutput;
    std::string standardError;
  };
  // Output is kept as written, with leading spaces and final newlines, but made valid UTF-8: each
  // of the stray bytes 377 and 300 (octal) turns into one U+FFFD. A child ended by a signal
  // reports the signal's number as its status, so SIGTERM gives 15.
  const Case cases[] = {
      {"silent success", "exit 0", 0, "", ""},
      {"one letter on standard error", "printf e >&2; exit 3", 3, "", "e"},
      {"both streams, untrimmed", "printf ' out\\n'; printf 'err\\n' >&2", 0, " out\n", "err\n"},
      {"bytes that are not UTF-8", "printf 'a\\377b\\300'", 0,
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       ""},
      {"standard input is at its end", "cat; echo read", 0, "read\n", ""},
      {"ended by a signal", "kill -TERM $$", 15, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = Clock::now();
    auto output = shell(c.script);
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, (ProcessRunner::Output{c.status, c.standardOutput, c.standardError, false}));
    // None of these commands waits for anything, so a slow result means the runner missed the end
    // of the child or of its streams. The cat case would hang until the time limit if standard
    // input stayed open.
    EXPECT_LT(secondsSince(start), 1.0);
  }
}

TEST(ProcessRunnerTests, PassesArgumentsFolderAndEnvironmentUnchanged) {
  TemporaryFolder folder;
  // "zero" becomes $0, so "$@" starts at "a b". The brackets show that the space, the empty
  // argument, the dollar sign and the star all arrive as they were passed, with no shell in
  // between to split or expand them.
  auto output = ProcessRunner::run("/bin/sh", {"-c", "pwd; printf '[%s]' \"$@\"", "zero", "a b", "", "$HOME", "*"},
                                   folder.path(), std::nullopt, 5);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->standardOutput, folder.path() + "\n[a b][][$HOME][*]");

  // An environment that is given replaces the inherited one entirely: env prints this one variable
  // and nothing else.
  auto only = ProcessRunner::run("/usr/bin/env", {}, std::nullopt, ProcessRunner::Environment{{"ONLY", "1"}}, 5);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->standardOutput, "ONLY=1\n");

  // With no environment given, the child sees the variables of the test process, including one set
  // just before the run.
  ScopedVariable marker("LANTERNWICK_TEST_MARKER", "inherited");
  auto inherited = shell("printf %s \"$LANTERNWICK_TEST_MARKER\"");
  ASSERT_TRUE(inherited);
  EXPECT_EQ(inherited->standardOutput, "inherited");
}

TEST(ProcessRunnerTests, WhatCannotBeStartedGivesItsReason) {
  TemporaryFolder folder;
  // The stream is a temporary that closes at the end of the statement. The file is therefore
  // complete before its mode is changed, and is no longer open for writing when it is run, which
  // Linux would refuse with "Text file busy".
  std::ofstream(folder / "no-shebang") << "echo hello\n";
  ::chmod((folder / "no-shebang").c_str(), 0755);
  std::ofstream(folder / "not-executable") << "#!/bin/sh\necho hello\n";
  ::chmod((folder / "not-executable").c_str(), 0644);
  std::ofstream(folder / "no-interpreter") << "#!/nowhere/sh\necho hello\n";
  ::chmod((folder / "no-interpreter").c_str(), 0755);
  using Kind = ProcessError::Kind;
  struct Case {
    const char* name;
    std::string executable;
    std::vector<std::string> arguments;
    std::optional<std::string> folder;
    std::optional<ProcessRunner::Environment> environment;
    Kind kind;
    std::string message;
  };
  // The system reports the same "No such file" error for a missing program, a missing working
  // folder and a missing script interpreter, so these cases check that the runner tells them
  // apart. The last four are refused for their form alone: an empty path, a bare name, a NUL byte
  // that would cut the argument short, and a variable name that could not be told from its value.
  const Case cases[] = {
      {"missing program",
       folder / "missing",
       {},
       std::nullopt,
       std::nullopt,
       Kind::notFound,
       "Could not run " + (folder / "missing") + ": No such file or directory."},
      {"missing working folder",
       "/bin/sh",
       {"-c", "true"},
       folder / "missing",
       std::nullopt,
       Kind::invalidArgument,
       "Could not run /bin/sh: The working folder " + (folder / "missing") +
           " can't be entered (No such file or directory)."},
      {"file without a shebang",
       folder / "no-shebang",
       {},
       std::nullopt,
       std::nullopt,
       Kind::notExecutable,
       "Could not run " + (folder / "no-shebang") + ": Exec format error."},
      {"file that is not executable",
       folder / "not-executable",
       {},
       std::nullopt,
       std::nullopt,
       Kind::notExecutable,
       "Could not run " + (folder / "not-executable") + ": Permission denied."},
      {"script whose interpreter is missing",
       folder / "no-interpreter",
       {},
       std::nullopt,
       std::nullopt,
       Kind::notExecutable,
       "Could not run " + (folder / "no-interpreter") + ": The interpreter it names doesn't exist."},
      {"a folder",
       folder.path(),
       {},
       std::nullopt,
       std::nullopt,
       Kind::notExecutable,
       "Could not run " + folder.path() + ": Is a directory."},
      {"empty path",
       "",
       {},
       std::nullopt,
       std::nullopt,
       Kind::invalidArgument,
       "Could not run a program: No program was named."},
      {"bare program name",
       "sh",
       {"-c", "true"},
       std::nullopt,
       std::nullopt,
       Kind::invalidArgument,
       "Could not run sh: A program is run by its path, never by a bare name."},
      {"argument holding NUL",
       "/bin/echo",
       {std::string("a\0b", 3)},
       std::nullopt,
       std::nullopt,
       Kind::invalidArgument,
       "Could not run /bin/echo: An argument holds a NUL byte."},
      {"variable name with '='",
       "/bin/true",
       {},
       std::nullopt,
       ProcessRunner::Environment{{"A=B", "c"}},
       Kind::invalidArgument,
       "Could not run /bin/true: An environment variable's name is empty or holds \"=\" or a NUL byte."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto output = ProcessRunner::run(c.executable, c.arguments, c.folder, c.environment, 5);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(), (ProcessError{c.kind, c.message}));
  }
  // A failed start must not leave an unreaped child behind. No run here produced a group to ask
  // about, hence the -1.
  EXPECT_TRUE(groupGoneAndNoZombies(-1, 1));
}

TEST(ProcessRunnerTests, ChildStartsInItsOwnGroupWithDefaultSignalsAndNothingInherited) {
  // An ignored signal stays ignored across exec, so ignoring SIGPIPE here makes the later checks
  // meaningful: the child has it at its default only if the runner resets it.
  ignoreBrokenPipeSignal();
  int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  // A number below 3 would be one of the standard streams, which the child has in any case, and
  // the test would then prove nothing about leaks.
  ASSERT_GE(leaked, 3);
  auto output = shell(
      "echo $$; cut -d' ' -f5 /proc/self/stat; readlink /proc/self/fd/0; "
      "grep -E '^Sig(Blk|Ign)' /proc/self/status; ls /proc/self/fd | tr '\\n' ' '; echo; yes | head -c 2");
  ::close(leaked);
  ASSERT_TRUE(output);
  // The lines are read in the order the script prints them, so a command added to the script needs
  // its own read at the same place.
  std::istringstream lines(output->standardOutput);
  std::string shellPid, group, input, blocked, ignored, descriptors, yes;
  std::getline(lines, shellPid);
  std::getline(lines, group);
  std::getline(lines, input);
  std::getline(lines, blocked);
  std::getline(lines, ignored);
  std::getline(lines, descriptors);
  // Reading up to a NUL that never comes takes all the remaining text with its newline, so any
  // extra output after "y" would show up too.
  std::getline(lines, yes, '\0');
  // Field 5 of the stat line is the process group. It belongs to cut, which shares the group of
  // the shell that started it, so equality with the shell's pid shows that the shell leads its own
  // group.
  EXPECT_EQ(group, shellPid);
  EXPECT_EQ(input, "/dev/null");
  // The C library's own two real-time signals may show as ignored; every
  // signal a program can meet is back at its default.
  auto standardSignals = [](const std::string& line) {
    // The mask is hexadecimal after the tab, with signal n at bit n - 1. Keeping the low 31 bits
    // leaves signals 1 to 31 and drops the real-time ones.
    return std::strtoull(line.substr(line.find('\t') + 1).c_str(), nullptr, 16) & 0x7fffffffULL;
  };
  EXPECT_TRUE(blocked.starts_with("SigBlk:\t"));
  EXPECT_TRUE(ignored.starts_with("SigIgn:\t"));
  EXPECT_EQ(standardSignals(blocked), 0u) << blocked;
  EXPECT_EQ(standardSignals(ignored), 0u) << ignored;
  EXPECT_EQ(descriptors, "0 1 2 3 ");  // 3 is the listing's own
  // With SIGPIPE ignored in the child, `yes` would complain of a broken pipe.
  EXPECT_EQ(yes, "y\n");
  EXPECT_EQ(output->standardError, "");
}

TEST(ProcessRunnerTests, TimeOutEndsTheChildOnTime) {
  auto start = Clock::now();
  // exec makes sleep take over the shell's pid, so the printed number names the very process that
  // the time limit ends, and the status is that of sleep.
  auto output = shell("echo $$; exec sleep 30", 0.3);
  double elapsed = secondsSince(start);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  EXPECT_EQ(output->status, 15);
  // The lower bound shows that the child was given its whole 0.3 s, and the upper one that the
  // runner returned soon after SIGTERM instead of waiting for the grace period.
  EXPECT_GE(elapsed, 0.3);
  EXPECT_LT(elapsed, 1.0);
  EXPECT_TRUE(groupGoneAndNoZombies(firstLineNumber(output->standardOutput), 1));
}

TEST(ProcessRunnerTests, ZeroTimeLimitEndsAnyRunningChildAtOnce) {
  auto start = Clock::now();
  // Zero is a real limit, not a way to ask for none: sleep is ended with SIGTERM at once instead
  // of running its 5 s.
  auto output = ProcessRunner::run("/bin/sleep", {"5"}, std::nullopt, std::nullopt, 0);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  EXPECT_EQ(output->status, 15);
  EXPECT_LT(secondsSince(start), 0.5);
}

TEST(ProcessRunnerTests, ChildIgnoringSIGTERMIsReportedRunningThenKilledWithItsGroup) {
  auto start = Clock::now();
  // The trap with an empty action ignores SIGTERM, and both sleeps inherit that. The shell
  // therefore outlasts the signal, and its children keep the output pipes open.
  auto output = shell("echo $$; trap '' TERM; sleep 30 & sleep 30", 0.5);
  double elapsed = secondsSince(start);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  // -1 means the child had not ended when the run returned, so there was no exit status to report.
  EXPECT_EQ(output->status, -1);
  // Time limit, 1 s for the child to end, 1 s and 0.2 s for the two streams.
  EXPECT_GE(elapsed, 2.6);
  // The waits add up to 0.5 + 1 + 1 + 0.2 = 2.7 s. The lower bound allows 0.1 s less for timer
  // rounding, the upper one 0.7 s more for a busy machine.
  EXPECT_LT(elapsed, 3.4);
  long group = firstLineNumber(output->standardOutput);
  ASSERT_GT(group, 1);
  // The group has to be alive for this half second still, then be gone once the grace period has
  // passed. Together the two checks place the kill after the run has returned.
  EXPECT_FALSE(groupGoneAndNoZombies(group, 0.5)) << "killed before the grace period";
  EXPECT_TRUE(groupGoneAndNoZombies(group, ProcessRunner::killGraceSeconds + 3));
}

TEST(ProcessRunnerTests, TimeOutEndsAGrandchildThatOutlivesTheChild) {
  // As when `npx` is stopped but the server it started ignores SIGTERM.
  auto output = shell("echo $$; (trap '' TERM; exec sleep 30) & exec sleep 30", 0.3);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  // The status is the child's own, which obeyed SIGTERM. The grandchild ignores it, so the group
  // empties only with the kill after the grace period, which the wait below allows for.
  EXPECT_EQ(output->status, 15);
  EXPECT_TRUE(groupGoneAndNoZombies(firstLineNumber(output->standardOutput), ProcessRunner::killGraceSeconds + 3));
}

TEST(ProcessRunnerTests, TimeOutEndsTheWholeGroupNotOnlyTheChild) {
  // The grandchild keeps SIGTERM's default: only a signal to the whole group
  // ends it now rather than at the kill after the grace period.
  auto output = shell("echo $$; sleep 30 & exec sleep 30", 0.3);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->timedOut);
  EXPECT_EQ(output->status, 15);
  // The child may stay a zombie until the grace period is over (its group
  // still had a member, dying, when the run looked): only live members count
  // here.
  long group = firstLineNumber(output->standardOutput);
  // The 1.5 s wait is what tells a signal to the group apart from the later kill, and the last
  // argument leaves zombies out of the count. The second call then waits for everything, zombies
  // included.
  EXPECT_TRUE(groupGoneAndNoZombies(group, 1.5, true));
  EXPECT_TRUE(groupGoneAndNoZombies(group, ProcessRunner::killGraceSeconds + 3));
}

TEST(ProcessRunnerTests, AKeptRunEndsAHelperThatLeftItsGroup) {
  // As a clean command that starts a daemon in a session of its own.
  auto output = ProcessRunner::run("/bin/sh", {"-c", "setsid sleep 300 > /dev/null 2>&1 & echo $!"}, std::nullopt,
                                   std::nullopt, 10, ChildProcess::defaultOutputLimit, true);
  // setsid moves the helper into a session and group of its own, so a signal to the child's group
  // cannot reach it. Its output goes to /dev/null, so it does not hold the run's pipes open. The
  // last argument of the run is what makes this a kept run.
  ASSERT_TRUE(output);
  EXPECT_EQ(output->status, 0);
  const pid_t helper = static_cast<pid_t>(firstLineNumber(output->standardOutput));
  ASSERT_GT(helper, 0);
  bool gone = false;
  // Signal 0 only tests whether the pid exists, and ESRCH means it does not. The loop gives the
  // helper up to 300 waits of 20 ms, about 6 s, to disappear.
  for (int wait = 0; wait < 300 && !gone; ++wait) {
    gone = ::kill(helper, 0) != 0 && errno == ESRCH;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "the helper " << helper << " is still running";
  // A failed test should not leave a sleep of five minutes running on the machine.
  if (!gone) ::kill(helper, SIGKILL);
}

TEST(ProcessRunnerTests, ARelativeProgramIsNeverTakenFromTheWorkingFolder) {
  TemporaryFolder app, project;
  for (const TemporaryFolder* folder : {&app, &project}) {
    // Both folders hold a script of the same name that prints which folder it came from, so the
    // output tells which one was run.
    std::ofstream(*folder / "tool") << "#!/bin/sh\necho " << (folder == &app ? "app" : "project") << "\n";
    ASSERT_EQ(::chmod((*folder / "tool").c_str(), 0755), 0);
  }
  // The test process stands in app while the child is told to work in project. "./tool" must be
  // resolved against the former, before the child changes folder, or a project could supply the
  // program.
  ScopedCurrentFolder current(app.path());
  auto relative = ProcessRunner::run("./tool", {}, project.path(), std::nullopt, 5);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->standardOutput, "app\n");

  auto bare = ProcessRunner::run("tool", {}, project.path(), std::nullopt, 5);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().kind, ProcessError::Kind::invalidArgument);
}

TEST(ProcessRunnerTests, OutputPastTheLimitIsDrainedAndMarkedCut) {
  struct Case {
    const char* name;
    std::string script;
    double timeLimit;
    std::string standardOutput;
    std::string standardError;
    bool timedOut;
    bool cut;
  };
  // The limit applies to each stream separately: the case that floods both expects a full million
  // bytes from each.
  const std::size_t limit = 1'000'000;
  auto repeated = [](std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t index = 0; index < times; ++index) result += text;
    return result;
  };
  // Reaching the limit exactly is not a cut; only output beyond it is. The endless writer is both
  // cut and timed out, and its expected text is 500,000 copies of the two bytes "y\n", again
  // exactly the limit.
  const Case cases[] = {
      {"just under the limit", "head -c 999999 /dev/zero | tr '\\0' o", 20, std::string(limit - 1, 'o'), "", false,
       false},
      {"exactly the limit", "head -c 1000000 /dev/zero | tr '\\0' o", 20, std::string(limit, 'o'), "", false, false},
      // Far past the pipe's size: a child blocked on a full pipe would never
      // get to its last line.
      {"megabytes past it on both streams",
       "head -c 8000000 /dev/zero | tr '\\0' o; head -c 8000000 /dev/zero | tr '\\0' e >&2; exit 4", 20,
       std::string(limit, 'o'), std::string(limit, 'e'), false, true},
      {"a child that never stops writing", "exec yes", 0.5, repeated("y\n", limit / 2), "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto output = ProcessRunner::run("/bin/sh", {"-c", c.script}, std::nullopt, std::nullopt, c.timeLimit, limit);
    ASSERT_TRUE(output);
    // Compared as a whole but not printed: a megabyte of difference helps no one.
    EXPECT_EQ(output->standardOutput.size(), c.standardOutput.size());
    EXPECT_TRUE(output->standardOutput == c.standardOutput);
    EXPECT_EQ(output->standardError.size(), c.standardError.size());
    EXPECT_TRUE(output->standardError == c.standardError);
    EXPECT_EQ(output->timedOut, c.timedOut);
    EXPECT_EQ(output->outputCut, c.cut);
    // The status is compared only when the child ended by itself. The 4 of the flooding case shows
    // that it got past both large writes and reached its exit line.
    if (!c.timedOut) {
      EXPECT_EQ(output->status, c.cut ? 4 : 0);
    }
  }
}

TEST(ProcessRunnerTests, ChildReapedBySomeoneElseStillEndsTheRun) {
  // With SIGCHLD ignored, the kernel reaps children itself and waiting for one fails with ECHILD.
  // The runner has to take that as the end of the child instead of waiting for the time limit.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGCHLD, &ignore, &old);
  auto start = Clock::now();
  auto output = shell("echo hi", 5);
  ::sigaction(SIGCHLD, &old, nullptr);
  // The old signal handling is back before any assertion, so a failure here cannot change how
  // later tests reap their children. The status is not checked, since the kernel has already
  // discarded it.
  ASSERT_TRUE(output);
  EXPECT_FALSE(output->timedOut);
  EXPECT_EQ(output->standardOutput, "hi\n");
  EXPECT_LT(secondsSince(start), 1.0);
}

TEST(ProcessRunnerTests, MegabytesOnBothStreamsDoNotDeadlock) {
  auto start = Clock::now();
  // The child fills standard error first, far beyond what a pipe holds. A runner that read
  // standard output to its end before turning to standard error would wait forever, as would the
  // child.
  auto output = shell(
      "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o; "
      "head -c 1000000 /dev/zero | tr '\\0' e >&2",
      20);
  ASSERT_TRUE(output);
  EXPECT_FALSE(output->timedOut);
  EXPECT_EQ(output->status, 0);
  EXPECT_EQ(output->standardOutput, std::string(3000000, 'o'));
  // 3,000,000 bytes come from the first command and 1,000,000 from the last. The whole 4,000,000
  // must fit in the default output limit, because the run sets none of its own.
  EXPECT_EQ(output->standardError, std::string(4000000, 'e'));
  EXPECT_LT(secondsSince(start), 10.0);
}

TEST(ProcessRunnerTests, EightParallelRunsEachReturnPromptly) {
  // A long run alongside: if any pipe leaked into another child, the short
  // runs would wait for that child's end.
  std::thread slow([] { (void)shell("sleep 2", 10); });
  std::vector<std::thread> threads;
  // Each thread writes only to its own element and the vector is never resized, so no lock is
  // needed. The messages are checked on the main thread after the joins.
  std::vector<std::string> failures(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        // The thread's number is passed as $0 and echoed back, so output that strayed from one run
        // into another would show as a wrong number.
        auto output = shell("sleep 0.1; echo \"$0\"", 10, {std::to_string(t)});
        double elapsed = secondsSince(start);
        if (!output || output->standardOutput != std::to_string(t) + "\n" || output->status != 0) {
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
