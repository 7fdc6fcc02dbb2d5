#include "LanternwickKit/System/ChildProcess.hpp"
#include "LanternwickKit/Tests/Support/ProcessGroups.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

namespace lanternwick {
namespace {

using Stream = ChildProcess::Stream;

ChildProcess::Clock::time_point inSeconds(double seconds) {
  return ChildProcess::Clock::now() +
         std::chrono::duration_cast<ChildProcess::Clock::duration>(std::chrono::duration<double>(seconds));
}

std::expected<ChildProcess, ProcessError> startShell(const std::string& script, bool writableInput = true) {
  return ChildProcess::start({.executable = "/bin/sh", .arguments = {"-c", script}, .writableInput = writableInput});
}

TEST(ChildProcessTests, AConversationOverStandardInputAndOutput) {
  auto child = startShell("while read -r line; do echo \"got $line\"; echo \"note $line\" >&2; done; printf tail");
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->write("first\nsecond\n", inSeconds(5)));
  EXPECT_EQ(child->readLine(Stream::standardOutput, inSeconds(5)), "got first");
  EXPECT_EQ(child->readLine(Stream::standardError, inSeconds(5)), "note first");
  EXPECT_EQ(child->readLine(Stream::standardOutput, inSeconds(5)), "got second");
  ASSERT_TRUE(child->write("third\n", inSeconds(5)));
  EXPECT_EQ(child->readLine(Stream::standardOutput, inSeconds(5)), "got third");
  child->closeInput();
  // What follows the last line end is the last line; then the stream is over.
  EXPECT_EQ(child->readLine(Stream::standardOutput, inSeconds(5)), "tail");
  EXPECT_EQ(child->readLine(Stream::standardOutput, inSeconds(5)), std::nullopt);
  EXPECT_TRUE(child->waitForEnd(inSeconds(5)));
  EXPECT_EQ(child->status(), 0);
  EXPECT_EQ(child->takeOutput(Stream::standardError), "note second\nnote third\n");
}

TEST(ChildProcessTests, ReadingALineGivesUpAtTheDeadline) {
  auto child = startShell("printf 'no line end'; exec sleep 30");
  ASSERT_TRUE(child);
  auto start = TestClock::now();
  EXPECT_EQ(child->readLine(Stream::standardOutput, inSeconds(0.3)), std::nullopt);
  EXPECT_GE(secondsSince(start), 0.3);
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_EQ(child->status(), std::nullopt);
  EXPECT_EQ(child->takeOutput(Stream::standardOutput), "no line end");
}

TEST(ChildProcessTests, LargeInputIsWrittenWhileTheEchoIsRead) {
  // cat answers as it reads: with the echo left unread both pipes would fill
  // and neither side could go on.
  auto child = startShell("exec cat");
  ASSERT_TRUE(child);
  const std::string input(4'000'000, 'i');
  ASSERT_TRUE(child->write(input, inSeconds(20)));
  child->closeInput();
  EXPECT_TRUE(child->waitForEndOfStream(Stream::standardOutput, inSeconds(20)));
  EXPECT_TRUE(child->takeOutput(Stream::standardOutput) == input);
  EXPECT_FALSE(child->outputCut(Stream::standardOutput));
}

TEST(ChildProcessTests, WritingToAChildThatStoppedReadingFailsWithoutASignal) {
  // This program keeps SIGPIPE's default disposition: a raised signal would
  // end it here.
  auto child = startShell("exec true");
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->waitForEnd(inSeconds(5)));
  auto written = child->write("hello\n", inSeconds(5));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "Could not write to /bin/sh: Broken pipe.");

  auto silent = startShell("exec true", false);
  ASSERT_TRUE(silent);
  auto refused = silent->write("hello\n", inSeconds(5));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Could not write to /bin/sh: Broken pipe.");
}

TEST(ChildProcessTests, LettingGoOfARunningChildEndsItsWholeGroup) {
  long group = 0;
  {
    auto child = startShell("echo $$; sleep 30 & exec sleep 30");
    ASSERT_TRUE(child);
    auto line = child->readLine(Stream::standardOutput, inSeconds(5));
    ASSERT_TRUE(line);
    group = std::strtol(line->c_str(), nullptr, 10);
    EXPECT_EQ(group, child->pid());
  }
  // Both keep SIGTERM's default, so they are gone at once; the child itself
  // is reaped once the grace period is over.
  EXPECT_TRUE(groupGoneAndNoZombies(group, 1.0, true));
  EXPECT_TRUE(groupGoneAndNoZombies(group, ChildProcess::killGraceSeconds + 3));
}

// True once no live process has that id (a zombie counts as gone: it is dead).
bool processGone(long pid, double seconds) {
  auto start = TestClock::now();
  while (secondsSince(start) < seconds) {
    bool alive = false;
    for (const ProcessInfo& process : processes()) {
      if (process.pid == pid && process.state != 'Z') alive = true;
    }
    if (!alive) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::expected<ChildProcess, ProcessError> startKept(const std::string& script,
                                                    std::optional<std::string> folder = std::nullopt) {
  return ChildProcess::start({.executable = "/bin/sh",
                              .arguments = {"-c", script},
                              .workingFolder = std::move(folder),
                              .writableInput = true,
                              .endsDescendants = true});
}

TEST(ChildProcessTests, UnderAKeeperLettingGoEndsHelpersThatLeftTheGroup) {
  // One helper starts a session of its own, one ignores SIGTERM as well: the
  // group's signals reach neither.
  std::vector<long> pids;
  {
    auto child = startKept(
        "echo $$; setsid sleep 30 & echo $!; setsid sh -c 'trap \"\" TERM; exec sleep 30' & echo $!; exec sleep 30");
    ASSERT_TRUE(child) << child.error().message;
    for (int line = 0; line < 3; ++line) {
      auto pid = child->readLine(Stream::standardOutput, inSeconds(5));
      ASSERT_TRUE(pid);
      pids.push_back(std::strtol(pid->c_str(), nullptr, 10));
    }
    EXPECT_EQ(pids.front(), child->pid());
    EXPECT_EQ(child->status(), std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both helpers are in their own sessions by now
  }
  EXPECT_TRUE(processGone(pids[0], 1.0));
  EXPECT_TRUE(processGone(pids[1], 1.0));
  EXPECT_TRUE(processGone(pids[2], ChildProcess::killGraceSeconds + 3));
  EXPECT_TRUE(groupGoneAndNoZombies(pids[0], 5));
}

TEST(ChildProcessTests, UnderAKeeperStatusAndErrorsAreTheProgramsOwn) {
  struct Case {
    std::string name;
    std::string script;
    std::optional<std::int32_t> status;
  };
  const Case cases[] = {
      {"an exit code", "read -r line; echo \"got $line\"; exit 3", 3},
      {"a signal", "read -r line; echo \"got $line\"; kill -TERM $$", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = startKept(c.script);
    ASSERT_TRUE(child) << child.error().message;
    ASSERT_TRUE(child->write("x\n", inSeconds(5)));
    EXPECT_EQ(child->readLine(Stream::standardOutput, inSeconds(5)), "got x");
    EXPECT_TRUE(child->waitForEnd(inSeconds(5)));
    EXPECT_EQ(child->status(), c.status);
  }

  auto missing = ChildProcess::start({.executable = "/no/such/program", .endsDescendants = true});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ProcessError::Kind::notFound);
  auto nowhere = startKept("exit 0", "/no/such/folder");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().kind, ProcessError::Kind::invalidArgument);
  EXPECT_TRUE(groupGoneAndNoZombies(-1, 5));  // no keeper left unreaped
}

}  // namespace
}  // namespace lanternwick
