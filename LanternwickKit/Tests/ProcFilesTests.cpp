/*
 * Feeds fixed texts in the format of Linux's /proc files to the parsers and compares the results,
 * so no live process is read. Texts lacking a required field give no value, while a bad row in a
 * socket table is dropped on its own. The later tests cover the helpers that work on already read
 * strings: descriptor links, deleted paths, names cut by the kernel and the systemd unit in a
 * cgroup path. Larger tests loop over named cases, with SCOPED_TRACE telling which one failed.
 */
#include "LanternwickKit/System/ProcFiles.hpp"

#include <gtest/gtest.h>

#include <bit>

using namespace std::string_literals;

namespace lanternwick {
namespace {

// The fields after the name up to starttime: state, ppid, pgrp, session, tty,
// tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime, cutime, cstime,
// priority, nice, threads, itrealvalue, starttime; then vsize and the rest.
constexpr const char* statTail =
    " 1 4242 4242 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 1 0 987654 12345678 300 18446744073709551615\n";

// A process name may itself hold parentheses and spaces, so it runs from the first opening
// parenthesis to the last closing one, and fields are counted only after that. For "4242 (a) (b c)
// S" the name is "a) (b c" and the state is S. Splitting the whole line at spaces would shift
// every later field.
TEST(ProcFiles, ReadsStatWithANameHoldingParenthesesAndSpaces) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> processName;
  };
  const Case cases[] = {
      {"plain", "4242 (node) S"s + statTail, "node"},
      {"spaces and parentheses", "4242 (a) (b c) S"s + statTail, "a) (b c"},
      {"closing parenthesis last", "4242 (x)) S"s + statTail, "x)"},
      {"empty name", "4242 () S"s + statTail, ""},
      {"no closing parenthesis", "4242 (node S 1 2 3", std::nullopt},
      {"too few fields", "4242 (node) S 1 4242 4242 0", std::nullopt},
      {"ppid not a number", "4242 (node) S one 4242 4242 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 1 0 987654",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ProcStat> stat = parseProcStat(c.text);
    // The assertion ends the test on a mismatch, so past the next line both optionals hold a value
    // and can be dereferenced.
    ASSERT_EQ(stat.has_value(), c.processName.has_value());
    if (!stat) continue;
    EXPECT_EQ(stat->name, *c.processName);
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->ppid, 1);
    EXPECT_EQ(stat->session, 4242);
    EXPECT_EQ(stat->userTicks, 250u);
    EXPECT_EQ(stat->systemTicks, 50u);
    EXPECT_EQ(stat->startTicks, 987654u);
    // The resident size is the second field after starttime: 987654, then 12345678 for the virtual
    // size, then 300. It counts pages, not bytes.
    EXPECT_EQ(stat->residentPages, 300u);
  }
  // A text that stops after starttime still gives the rest.
  std::optional<ProcStat> shortText =
      parseProcStat("4242 (node) S 1 4242 4242 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 1 0 987654");
  ASSERT_TRUE(shortText);
  EXPECT_EQ(shortText->residentPages, std::nullopt);
}

TEST(ProcFiles, ReadsTheZombieState) {
  std::optional<ProcStat> stat = parseProcStat("77 (sleep) Z"s + statTail);
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->state, 'Z');
  // The flags in statTail, 4194560, are 0x400100 and lack the kernel thread bit 0x200000.
  EXPECT_FALSE(stat->kernelThread);
}

TEST(ProcFiles, TellsAKernelThreadByItsFlags) {
  // kworker's flags as the kernel prints them: PF_KTHREAD (0x200000) among others.
  std::optional<ProcStat> stat = parseProcStat(
      "95 (kworker/3:1-events) I 2 0 0 0 -1 69238880 0 0 0 0 0 12 0 0 20 0 1 0 310 0 0 18446744073709551615\n");
  ASSERT_TRUE(stat);
  // 69238880 is 0x4208060, which contains the bit 0x200000. The flag decides, not the name or the
  // parent.
  EXPECT_TRUE(stat->kernelThread);
  EXPECT_EQ(stat->ppid, 2);
}

TEST(ProcFiles, ReadsTheThreadGroupAndEffectiveUserFromStatus) {
  const std::string status =
      "Name:\tbash\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t812\nNgid:\t0\nPid:\t812\nPPid:\t1\n"
      "TracerPid:\t0\nUid:\t1000\t1001\t1000\t1000\nGid:\t1000\t1000\t1000\t1000\n";
  // The Uid row lists the real, effective, saved and filesystem ids in that order, so the second
  // number, 1001, is the one wanted.
  EXPECT_EQ(parseProcStatus(status), (ProcStatus{812, 1001}));
  // Both values are required: a missing Uid row, a Uid row with only the real id, or a missing
  // Tgid row each gives no result instead of a half-filled one.
  EXPECT_EQ(parseProcStatus("Tgid:\t812\nGid:\t0\t0\t0\t0\n"), std::nullopt);
  EXPECT_EQ(parseProcStatus("Tgid:\t812\nUid:\t1000\n"), std::nullopt);
  EXPECT_EQ(parseProcStatus("Uid:\t1000\t1000\t1000\t1000\n"), std::nullopt);
}

TEST(ProcFiles, ReadsResidentPagesAndBootTime) {
  // The first number is the total size and the second the resident pages, so a text with one
  // number has no answer.
  EXPECT_EQ(parseProcStatmResidentPages("2530 812 600 1 0 300 0\n"), 812u);
  EXPECT_EQ(parseProcStatmResidentPages("2530\n"), std::nullopt);
  // The btime row is found by its key among the others and holds seconds since the Unix epoch.
  EXPECT_EQ(parseProcBootTime("cpu  1 2 3\nintr 5\nctxt 99\nbtime 1765872000\nprocesses 400\n"), 1765872000);
  EXPECT_EQ(parseProcBootTime("cpu  1 2 3\n"), std::nullopt);
}

// A zero byte ends an argument rather than separating two. The last one therefore adds no empty
// argument, but a second one in a row does: "a\0\0" gives "a" and "".
TEST(ProcFiles, SplitsCmdlineKeepingEmptyArguments) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> arguments;
  };
  // The s suffix keeps the zero bytes, where a plain literal would end at the first one. A process
  // that overwrote its arguments may leave no terminator, and the remaining text still counts as
  // one argument. The byte FF is never valid UTF-8 and becomes U+FFFD, written EF BF BD.
  const Case cases[] = {
      {"empty (kernel thread or exiting process)", "", {}},
      {"two arguments", "node\0server.js\0"s, {"node", "server.js"}},
      {"empty argument in the middle", "a\0\0b\0"s, {"a", "", "b"}},
      {"empty last argument", "a\0\0"s, {"a", ""}},
      {"one empty argument", "\0"s, {""}},
      {"rewritten without terminator", "nginx: worker process", {"nginx: worker process"}},
      {"invalid UTF-8 replaced", "x\xFFy\0"s, {"x\xEF\xBF\xBDy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseProcCmdline(c.bytes), c.arguments);
  }
}

TEST(ProcFiles, KeepsOnlyAskedEnvironmentVariablesAndTheLaterOfTwo) {
  // In a literal, \0 followed by a digit from 0 to 7 would be read as one longer octal escape, so
  // an entry added here must not start with such a digit.
  const std::string environ = "PORT=3000\0HOME=/home/u\0PORT=4000\0NOEQUALS\0EMPTY=\0URL=a=b\0"s;
  using Environment = std::map<std::string, std::string>;
  // The first equals sign splits an entry, so URL keeps "a=b". EMPTY stays with an empty value,
  // while NOEQUALS, having no equals sign, is left out just like the absent MISSING.
  EXPECT_EQ(parseProcEnviron(environ, {"PORT", "EMPTY", "NOEQUALS", "URL", "MISSING"}),
            (Environment{{"EMPTY", ""}, {"PORT", "4000"}, {"URL", "a=b"}}));
  EXPECT_EQ(parseProcEnviron(environ, {}), Environment{});
  // The last entry counts even without its closing zero byte.
  EXPECT_EQ(parseProcEnviron("PORT=1", {"PORT"}), (Environment{{"PORT", "1"}}));
}

TEST(ProcFiles, ReadsListeningRowsOfBothAddressFamilies) {
  // The kernel prints each 32-bit word of an address in the machine's own byte order, so these
  // texts would mean other addresses on a big-endian machine.
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "texts written on a little-endian machine";

  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:0CEA 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 43690 1 "
      "0000000000000000 100 0 0 10 0\n"
      "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 12345 1 "
      "0000000000000000 100 0 0 10 0\n"
      "   2: 0100007F:0CEA 0100007F:D2F0 01 00000000:00000000 00:00000000 00000000  1000        0 55555 1 "
      "0000000000000000 20 4 30 10 -1\n"
      "   3: 0A00A8C0:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 0 1 0000000000000000 "
      "100 0 0 10 0\n";
  EXPECT_EQ(parseProcNetTCP(tcp, false),
            (std::vector<ListeningSocket>{{43690, 1000, {3306, "127.0.0.1"}}, {12345, 0, {8080, "*"}}}));

  // An IPv6 address is four such words, each reversed by itself: B80D0120 turns into 20010DB8 and
  // the final 01000000 into 00000001, which together give 2001:db8::1. Reversing all sixteen bytes
  // at once would put the words in the wrong order.
  const std::string tcp6 =
      "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
      "tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000000000000000000001000000:1388 00000000000000000000000000000000:0000 0A 00000000:00000000 "
      "00:00000000 00000000  1000        0 77777 1 0000000000000000 100 0 0 10 0\n"
      "   1: 00000000000000000000000000000000:1389 00000000000000000000000000000000:0000 0A 00000000:00000000 "
      "00:00000000 00000000  1000        0 77778 1 0000000000000000 100 0 0 10 0\n"
      "   2: 0000000000000000FFFF00000100007F:138A 00000000000000000000000000000000:0000 0A 00000000:00000000 "
      "00:00000000 00000000  1000        0 77779 1 0000000000000000 100 0 0 10 0\n"
      "   3: B80D0120000000000000000001000000:138B 00000000000000000000000000000000:0000 0A 00000000:00000000 "
      "00:00000000 00000000  1000        0 77780 1 0000000000000000 100 0 0 10 0\n"
      "   4: 00000000000000000000000001000000:1388 00000000000000000000000001000000:E1A2 01 00000000:00000000 "
      "00:00000000 00000000  1000        0 77781 1 0000000000000000 20 4 30 10 -1\n";
  // The all-zero address becomes "*" as for IPv4, while an IPv4-mapped address keeps its ::ffff:
  // prefix. Row 4 shares address and port with row 0 but is an established connection, so port
  // 5000 appears once.
  EXPECT_EQ(parseProcNetTCP(tcp6, true), (std::vector<ListeningSocket>{
                                             {77777, 1000, {5000, "::1"}},
                                             {77778, 1000, {5001, "*"}},
                                             {77779, 1000, {5002, "::ffff:127.0.0.1"}},
                                             {77780, 1000, {5003, "2001:db8::1"}},
                                         }));
}

TEST(ProcFiles, IgnoresMalformedSocketRows) {
  // Each row is in the listening state and has one defect: no port, port zero, an address of six
  // hex digits instead of eight, no inode, or a user id that is not a number. When adding a row,
  // keep the rest valid, or it no longer shows which check dropped it.
  const std::string tcp =
      "   0: 0100007F 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
      "   1: 0100007F:0000 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
      "   2: 00007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 3 1\n"
      "   3: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000\n"
      "   4: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  x        0 4 1\n";
  EXPECT_TRUE(parseProcNetTCP(tcp, false).empty());
  EXPECT_TRUE(parseProcNetTCP("", true).empty());
}

TEST(ProcFiles, ReadsDescriptorAndPathLinks) {
  // The whole link must have the form socket:[digits]. "12x" is refused rather than read as 12,
  // which could be the inode of another socket.
  EXPECT_EQ(parseSocketInode("socket:[43690]"), 43690u);
  EXPECT_EQ(parseSocketInode("pipe:[43690]"), std::nullopt);
  EXPECT_EQ(parseSocketInode("socket:[]"), std::nullopt);
  EXPECT_EQ(parseSocketInode("socket:[12x]"), std::nullopt);
  EXPECT_EQ(parseSocketInode("/dev/null"), std::nullopt);

  // Linux appends " (deleted)" to the link of an executable whose file was removed while the
  // process runs, and that suffix would spoil comparisons of paths.
  EXPECT_EQ(strippedDeletedSuffix("/usr/bin/node (deleted)"), "/usr/bin/node");
  EXPECT_EQ(strippedDeletedSuffix("/home/u/app"), "/home/u/app");
}

// Linux keeps at most 15 bytes of a process name, so only a name of exactly that length may have
// been cut. It is replaced by the last path component of the executable, or else of the first
// argument, if that component starts with the short name.
TEST(ProcFiles, RestoresNamesTheKernelCut) {
  struct Case {
    const char* name;
    std::string shortName;
    std::optional<std::string> executable;
    std::optional<std::string> firstArgument;
    std::string expected;
  };
  // "chrome_crashpad" has 15 characters and begins "chrome_crashpad_handler", so the longer name
  // wins. "MainThreadPool1" is as long, but neither "node" path extends it, so a name the process
  // chose itself survives. The script's name stays cut because both paths lead to the interpreter.
  const Case cases[] = {
      {"short names stay", "node", "/usr/bin/nodejs", "node", "node"},
      {"executable extends the cut name", "chrome_crashpad", "/opt/chrome/chrome_crashpad_handler",
       "/opt/chrome/chrome_crashpad_handler", "chrome_crashpad_handler"},
      {"unreadable executable, first argument extends it", "language_server", std::nullopt,
       "/home/u/.ext/language_server_linux_x64", "language_server_linux_x64"},
      {"script run by its interpreter", "my-long-script-", "/usr/bin/python3.12", "/usr/bin/python3",
       "my-long-script-"},
      {"renamed process", "MainThreadPool1", "/usr/bin/node", "node", "MainThreadPool1"},
      {"exactly fifteen and nothing longer", "fifteen-chars-x", "/bin/fifteen-chars-x", std::nullopt,
       "fifteen-chars-x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fullProcessName(c.shortName, c.executable, c.firstArgument), c.expected);
  }
}

// A server the user runs as a service of their own service manager is there
// on purpose; an orphan of a terminal stays in the terminal's scope.
TEST(ProcFiles, FindsTheUserServiceAProcessRunsIn) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> unit;
  };
  // A unit counts only if it is the last path component, ends in .service and lies below a user@
  // manager whose name is all digits. So x.service/run.scope gives none, nor does nginx.service
  // under system.slice. In the hybrid case the 0:: row is only the root, and the name=systemd row
  // supplies api.service.
  const Case cases[] = {
      {"a user service", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/vite-dev.service\n",
       "vite-dev.service"},
      {"a templated user service", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-web@3000.service",
       "app-web@3000.service"},
      {"a terminal's scope",
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1f2e.scope\n",
       std::nullopt},
      {"a scope inside a service", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/x.service/run.scope",
       std::nullopt},
      {"the service manager itself", "0::/user.slice/user-1000.slice/user@1000.service/init.scope\n", std::nullopt},
      {"a login session", "0::/user.slice/user-1000.slice/session-4.scope\n", std::nullopt},
      {"a system service", "0::/system.slice/nginx.service\n", std::nullopt},
      {"no systemd at all", "0::/\n", std::nullopt},
      {"hybrid hierarchies",
       "12:cpu,cpuacct:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
       "api.service\n0::/\n",
       "api.service"},
      {"legacy hierarchies only",
       "4:memory:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/api.service\n",
       "api.service"},
      {"a manager not named by digits", "0::/user.slice/user@me.service/app.slice/x.service", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseUserServiceUnit(c.text), c.unit);
  }
}

}  // namespace
}  // namespace lanternwick
