/*
 * Checks how a container listing and its port column are parsed, when a scan starts the client at
 * all, and what has to hold before a container is stopped. The listing text and the containers
 * expected from it are shared constants, so the parser's tests and the scans through a stub client
 * compare with the same values. The stub and the tests talk through files in a temporary home: a
 * test writes the answers, the stub logs its arguments, and runs() hands over that log and deletes
 * it. Each count of runs therefore covers just the steps since the previous call.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ContainerScanner.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets the mode with chmod because a new file from a stream gets no execute bit, which the stub
// scripts need. A failed ASSERT leaves this helper only; the test that called it carries on.
void writeFile(const std::string& path, const std::string& contents, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary, closed at the end of this statement. The text is thus written out
  // before anything reads the file, and a script is no longer open for writing when it is run,
  // which Linux would refuse.
  std::ofstream(path) << contents;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A unix socket listening at `path`, as an engine's would be; closed when the
// value goes, leaving the file behind as an engine that stopped does.
class BoundSocket {
 public:
  // Uses EXPECT for the steps below because ASSERT returns from the function, which a constructor
  // can't do with a value.
  explicit BoundSocket(const std::string& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    fs::create_directories(fs::path(path).parent_path());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed, so copying at most one byte less than the array holds keeps the
    // closing null. Paths given here have to fit in that length.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // Binding creates the socket file and fails if something is already at the path, so each path
    // is bound once per test. Without the listen that follows, a connection would be refused just
    // as for a stopped engine.
    EXPECT_EQ(::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
    EXPECT_EQ(::listen(descriptor_, 1), 0) << path;
  }
  // A copy would close the same descriptor a second time, by then perhaps another file's.
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  ~BoundSocket() { ::close(descriptor_); }

 private:
  int descriptor_;
};

// The socket file an engine that stopped leaves: nobody listens on it.
void leaveSocketBehind(const std::string& path) { BoundSocket stopped(path); }

// Full ids of 64 hex digits, as the client prints them with --no-trunc. These constants build on
// one another and are initialized in the order they stand in, so the ids must stay above the
// listing and the expected containers.
const std::string webID = "4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a9f8e7d6c5b4a3f2e1d0c9b8a7f6e5d4c3b";
const std::string dbID = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string cacheID = "feedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedface";
const std::string bareID = "abcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabca";

// Tab-separated fields: id, name, image, ports, start, folder, project. The empty line, the one
// with three fields and the one with an empty id are dropped. The cache line has spaces around its
// name, a date that can't be read and an eighth field, yet is kept; the bare line ends after an
// empty fourth field and is kept too.
const std::string listOutput =
    webID +
    "\tweb\tnginx:1.25\t0.0.0.0:8080->80/tcp, [::]:8080->80/tcp, 0.0.0.0:8443->443/tcp\t"
    "2024-01-15 10:30:00 +0000 UTC\t/home/u/code/shop\tshop\n" +
    dbID + "\tdb\tpostgres:16\t127.0.0.1:5432->5432/tcp\t2024-01-15 10:30:00 +0000 UTC\t\t\n" +
    "\n"
    "onlythree\tfields\there\n"
    "\tnoid\timage\t80/tcp\n" +
    cacheID + "\t cache \tredis\t6379/tcp\tyesterday\t/p\tp\textra\n" + bareID + "\tbare\timage\t\n";

// The start time in the listing, 2024-01-15 10:30:00 UTC, in seconds since 1970: midnight is
// 1705276800, and ten and a half hours add 37800.
std::chrono::system_clock::time_point january15() { return std::chrono::system_clock::time_point(1705314600s); }

// The values go into Container by position. The two port lists have the same type, so swapping
// them would still compile: published ports come first, ports inside the container second.
Container container(std::string id, std::string name, std::string image, std::vector<int64_t> host,
                    std::vector<int64_t> inside, std::optional<std::chrono::system_clock::time_point> started,
                    std::optional<std::string> folder, std::optional<std::string> project, bool isProtected) {
  return {std::move(id), std::move(name),   std::move(image),   std::move(host), std::move(inside),
          started,       std::move(folder), std::move(project), isProtected};
}

// In the order of the listing's lines. Web publishes 8080 on IPv4 and IPv6 but has it once, and
// empty folder and project fields become nullopt. Only db is protected, which holds when 5432 is
// the protected port, so callers have to pass that port to get this list.
const std::vector<Container> expectedContainers = {
    container(webID, "web", "nginx:1.25", {8080, 8443}, {80, 443}, january15(), "/home/u/code/shop", "shop", false),
    container(dbID, "db", "postgres:16", {5432}, {5432}, january15(), std::nullopt, std::nullopt, true),
    container(cacheID, "cache", "redis", {}, {6379}, std::nullopt, "/p", "p", false),
    container(bareID, "bare", "image", {}, {}, std::nullopt, std::nullopt, std::nullopt, false),
};

TEST(ContainerScannerTests, ParsePortsReadsPublishedAndInsidePorts) {
  struct Case {
    const char* name;
    std::string text;
    ContainerScanner::Ports expected;
  };
  const Case cases[] = {
      {"IPv4 and IPv6 for one port count once", "0.0.0.0:8080->80/tcp, [::]:8080->80/tcp", {{8080}, {80}}},
      {"no address", ":3000->3000/tcp", {{3000}, {3000}}},
      {"IPv6 without brackets", ":::9229->9229/tcp", {{9229}, {9229}}},
      {"exposed only", "5432/tcp", {{}, {5432}}},
      {"a range adds nothing", "0.0.0.0:8000-8001->8000-8001/tcp", {{}, {}}},
      {"empty entries and white space", " , 0.0.0.0:1->2/udp ,, ", {{1}, {2}}},
      {"words", "none, ->/tcp", {{}, {}}},
      {"empty", "", {{}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ContainerScanner::parsePorts(c.text), c.expected);
  }
}

TEST(ContainerScannerTests, ParseKeepsEveryLineWithAnIdAndFourFields) {
  // The second argument is the date format, with nullopt for the usual one; the third lists the
  // protected ports.
  EXPECT_EQ(ContainerScanner::parse(listOutput, std::nullopt, {5432}), expectedContainers);
  // Another date format leaves the dates out and keeps the containers.
  std::vector<Container> undated = ContainerScanner::parse(listOutput, "dd.MM.yyyy", {});
  // Checked first because none_of is true for an empty list and would hide lost containers.
  ASSERT_EQ(undated.size(), 4u);
  EXPECT_TRUE(
      std::none_of(undated.begin(), undated.end(), [](const Container& c) { return c.startedAt || c.isProtected; }));
  EXPECT_EQ(ContainerScanner::parse("", std::nullopt, {}), std::vector<Container>{});
  // A protected port inside the container protects it too.
  EXPECT_TRUE(ContainerScanner::parse(bareID + "\tx\ti\t0.0.0.0:18080->22/tcp", std::nullopt, {22}).at(0).isProtected);
  EXPECT_EQ(expectedContainers[0].shortID(), "4f3c2b1a0e9d");
}

// A stub `docker` first on the PATH: it answers the pack's list, check and
// stop commands from files in the home folder and logs every run.
class StubDocker : public ::testing::Test {
 protected:
  // SHELL names a program that doesn't exist, so the shell of whoever runs the tests has no part
  // in the result. DOCKER_HOST names the socket that engine_ listens on, so a scan finds an engine
  // unless a test points the variable elsewhere.
  StubDocker()
      : shell_("SHELL", home / "no-shell"),
        path_("PATH", home / "bin"),
        host_("DOCKER_HOST", "unix://" + home / "engine.sock"),
        engine_(home / "engine.sock") {
    // The second argument picks the answer: --quiet is the check and --no-trunc the listing, which
    // fails if the file no-engine exists. A stop has the id there, falls through the case and
    // exits with the status in stop-status. Anything else exits with 2. Each logged argument is
    // followed by a bar, so "stop" and an id become "stop|id|".
    writeFile(
        home / "bin/docker",
        "#!/bin/sh\n"
        "printf '%s|' \"$@\" >> \"$HOME/runs\"; echo >> \"$HOME/runs\"\n"
        "printf '%s\\n' \"$PATH\" > \"$HOME/path\"\n"
        "case \"$2\" in\n"
        "  --quiet) cat \"$HOME/check-output\" 2>/dev/null; exit 0 ;;\n"
        "  --no-trunc) [ -f \"$HOME/no-engine\" ] && { echo 'Cannot connect to the Docker daemon' >&2; exit 1; }\n"
        "    cat \"$HOME/list-output\"; exit 0 ;;\n"
        "esac\n"
        "[ \"$1\" = stop ] && exit $(cat \"$HOME/stop-status\")\n"
        "exit 2\n",
        0755);
    writeFile(home / "list-output", listOutput);
    writeFile(home / "stop-status", "0");
  }

  // An absent containers section gives an empty spec, whose scan is nullopt, so the tests fail on
  // a comparison instead of throwing here.
  ContainerSpec spec() const { return builtInPack().defaults.containers.value_or(ContainerSpec{}); }

  // Returns the runs logged since the last call, one string each, and removes the log. No log
  // means no runs.
  std::vector<std::string> runs() const {
    std::vector<std::string> lines;
    auto text = readFile(home / "runs");
    if (!text) return lines;
    std::size_t start = 0;
    while (start < text->size()) {
      // The stub scripts end each entry with echo, so a newline is found every time; the loop
      // relies on that. After the last entry, end + 1 equals the size and the loop stops.
      std::size_t end = text->find('\n', start);
      lines.push_back(text->substr(start, end - start));
      start = end + 1;
    }
    fs::remove(home / "runs");
    return lines;
  }

  // Declared first because the members below are built from its path. They are destroyed in
  // reverse order, so the socket is closed and the variables are put back before the folder goes.
  TemporaryHome home;
  ScopedVariable shell_;
  ScopedVariable path_;
  ScopedVariable host_;
  BoundSocket engine_;
};

TEST_F(StubDocker, ScanRunsThePacksListCommandWithThePathFolders) {
  SystemFacts facts(home.path());
  ContainerScanner scanner(spec(), facts, {5432});
  EXPECT_EQ(scanner.scan(), expectedContainers);
  ASSERT_EQ(runs().size(), 1u);
  // The stub wrote down the PATH it was given, which has to be the one from SystemFacts and not
  // the test's own, shorter one.
  EXPECT_EQ(readFile(home / "path").value(), facts.pathVariable() + "\n");

  // An engine with no containers gives an empty list; a client that fails, can't be found or has
  // no command gives nullopt. Callers can tell "none" from "unknown".
  writeFile(home / "list-output", "");
  EXPECT_EQ(scanner.scan(), std::vector<Container>{});
  writeFile(home / "no-engine", "");
  EXPECT_EQ(scanner.scan(), std::nullopt);

  ContainerSpec missing = spec();
  missing.list = {"lw-no-such-tool", "ps"};
  EXPECT_EQ(ContainerScanner(missing, facts, {}).scan(), std::nullopt);
  missing.list = {};
  EXPECT_EQ(ContainerScanner(missing, facts, {}).scan(), std::nullopt);
  // Throws away the log of the scans above, so that the next line sees what runs() returns without
  // a log.
  runs();
  EXPECT_EQ(runs(), std::vector<std::string>{});
}

// A machine with the client and no engine: the client isn't started at all
// (every refresh would start it), and is again once an engine answers on its
// socket.
TEST_F(StubDocker, ScanStartsNoClientUntilAnEngineAnswers) {
  SystemFacts facts(home.path());
  ContainerScanner scanner(spec(), facts, {5432});
  {
    // Replaces the fixture's value until the block ends. The scanner already exists, so these
    // results also show that each scan looks at the variable and the socket afresh.
    ScopedVariable elsewhere("DOCKER_HOST", "unix://" + home / "later.sock");
    EXPECT_EQ(scanner.scan(), std::nullopt);
    // The stub would have listed containers here; the empty log shows that it wasn't started.
    EXPECT_EQ(runs(), std::vector<std::string>{});
    BoundSocket later(home / "later.sock");
    EXPECT_EQ(scanner.scan(), expectedContainers);
    EXPECT_EQ(runs().size(), 1u);
  }
  // The socket file a stopped engine left behind: nobody answers on it.
  {
    ScopedVariable left("DOCKER_HOST", "unix://" + home / "left.sock");
    // The optional lets the test close the socket in the middle of the block, and in_place builds
    // it there because a BoundSocket can't be copied.
    std::optional<BoundSocket> engine(std::in_place, home / "left.sock");
    EXPECT_EQ(scanner.scan(), expectedContainers);
    EXPECT_EQ(runs().size(), 1u);
    engine.reset();
    // If the file were gone, the next scan would only repeat the case of a missing socket.
    ASSERT_TRUE(fs::is_socket(home / "left.sock"));
    EXPECT_EQ(scanner.scan(), std::nullopt);
    EXPECT_EQ(runs(), std::vector<std::string>{});
  }
  // Another program than the Docker client (a daemonless one) is always asked.
  ContainerSpec podman = spec();
  // Only the program's name changes, and DOCKER_HOST names a socket that doesn't exist. The new
  // stub prints nothing, so an empty list instead of nullopt shows that it ran.
  podman.list.front() = "podman";
  writeFile(home / "bin/podman", "#!/bin/sh\necho \"$@\" >> \"$HOME/runs\"\n", 0755);
  ScopedVariable nowhere("DOCKER_HOST", "unix://" + home / "none.sock");
  EXPECT_EQ(ContainerScanner(podman, facts, {}).scan(), std::vector<Container>{});
  EXPECT_EQ(runs().size(), 1u);
}

TEST(ContainerScannerTests, DockerEngineMayAnswerWhereASocketOrAnAddressSaysSo) {
  TemporaryHome home;
  const std::string runtime = home / "runtime";
  BoundSocket system(home / "system/docker.sock");
  BoundSocket rootless(runtime + "/docker.sock");
  // This socket is found through the home folder whatever the environment says, so rows that don't
  // want it move its folder away.
  BoundSocket desktop(home / ".docker/desktop/docker.sock");
  leaveSocketBehind(home / "system/stopped.sock");
  leaveSocketBehind(runtime + "/stopped/docker.sock");
  writeFile(home / "plain-file.sock", "");
  struct Case {
    const char* name;
    ProcessRunner::Environment environment;
    std::vector<std::string> systemSockets;
    bool withDesktop;
    bool expected;
  };
  // A path with nothing at it, so that these rows look only at their own files and not at the
  // machine's sockets.
  const std::vector<std::string> none = {home / "system/missing.sock"};
  // A socket counts only if something accepts on it, so a plain file and a stopped engine's socket
  // give false. A network address and a named context give true although nothing answers in this
  // test: they are taken at their word. DOCKER_HOST is decisive, even when a system socket would
  // answer.
  const Case cases[] = {
      {"nothing anywhere", {}, none, false, false},
      {"the system's socket", {}, {home / "system/docker.sock"}, false, true},
      {"a regular file where the socket would be", {}, {home / "plain-file.sock"}, false, false},
      {"a socket nobody listens on", {}, {home / "system/stopped.sock"}, false, false},
      {"a stopped rootless engine's", {{"XDG_RUNTIME_DIR", runtime + "/stopped"}}, none, false, false},
      {"a rootless engine's", {{"XDG_RUNTIME_DIR", runtime}}, none, false, true},
      {"a relative runtime folder is no place", {{"XDG_RUNTIME_DIR", "runtime"}}, none, false, false},
      {"Docker Desktop's", {}, none, true, true},
      {"DOCKER_HOST with a socket", {{"DOCKER_HOST", "unix://" + runtime + "/docker.sock"}}, none, false, true},
      {"DOCKER_HOST without one wins over the others",
       {{"DOCKER_HOST", "unix://" + home / "gone.sock"}},
       {home / "system/docker.sock"},
       false,
       false},
      {"DOCKER_HOST with a socket nobody listens on",
       {{"DOCKER_HOST", "unix://" + runtime + "/stopped/docker.sock"}},
       none,
       false,
       false},
      {"DOCKER_HOST over the network", {{"DOCKER_HOST", "tcp://10.0.0.2:2376"}}, none, false, true},
      {"a chosen context", {{"DOCKER_CONTEXT", "remote"}}, none, false, true},
      {"the default context", {{"DOCKER_CONTEXT", "default"}}, none, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Renaming the folder keeps the listening socket alive, since it belongs to the file and not
    // to its path; it answers again once moved back for the next row.
    if (!c.withDesktop) fs::rename(home / ".docker/desktop", home / "desktop-away");
    EXPECT_EQ(ContainerScanner::dockerEngineMayAnswer(c.environment, home.path(), c.systemSockets), c.expected);
    if (!c.withDesktop) fs::rename(home / "desktop-away", home / ".docker/desktop");
  }
  // With Desktop's socket away and no environment, the context chosen in the config file is all
  // that can make this true.
  fs::rename(home / ".docker/desktop", home / "desktop-away");
  writeFile(home / ".docker/config.json", R"({"auths":{},"currentContext":"colima"})");
  EXPECT_TRUE(ContainerScanner::dockerEngineMayAnswer({}, home.path(), none));
}

TEST_F(StubDocker, StopChecksTheContainerFirstAndRefusesProtectedOrForeignIds) {
  SystemFacts facts(home.path());
  ContainerScanner scanner(spec(), facts, {5432});
  const Container web = expectedContainers[0];
  Container optionLike = web;
  optionLike.id = "--all";
  Container named = web;
  named.id = "web";
  // The commands as the stub logs them, with a bar after each argument.
  const std::string check = "ps|--quiet|--no-trunc|--filter|id=" + webID + "|";
  const std::string stop = "stop|" + webID + "|";
  struct Case {
    const char* name;
    Container container;
    std::string checkOutput;
    std::string stopStatus;
    std::optional<std::string> expected;
    std::vector<std::string> runs;
  };
  // The answer is nullopt on success and otherwise a message for the user. The check has to print
  // the container's full or short id, with white space around it allowed, before a stop is sent.
  // The protected container and the two ids that aren't hex digits have empty run lists: they are
  // refused before even the check, so "--all" never reaches the client as an option.
  const Case cases[] = {
      {"stopped", web, webID + "\n", "0", std::nullopt, {check, stop}},
      {"the short id answers too", web, "  " + web.shortID() + "\n", "0", std::nullopt, {check, stop}},
      {"the stop fails", web, webID, "1", "Docker couldn't stop web.", {check, stop}},
      {"already gone", web, "", "0", "web isn't running any more.", {check}},
      {"another container answers", web, dbID, "0", "web isn't running any more.", {check}},
      {"protected",
       expectedContainers[1],
       dbID,
       "0",
       "db serves a protected port, so Lanternwick leaves it running.",
       {}},
      {"an id that is an option", optionLike, webID, "0", "web isn't running any more.", {}},
      {"an id that is a name", named, webID, "0", "web isn't running any more.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(home / "check-output", c.checkOutput);
    writeFile(home / "stop-status", c.stopStatus);
    EXPECT_EQ(scanner.stop(c.container), c.expected);
    // Reading the log also clears it, so the next row starts with none.
    EXPECT_EQ(runs(), c.runs);
  }
}

TEST(ContainerScannerTests, RealClientWithoutAnEngineListsNothing) {
  TemporaryHome home;
  ScopedVariable shell("SHELL", home / "no-shell");
  // PATH is left as it is, to find the machine's own client, but an engine that happens to run
  // there must not be listed.
  ScopedVariable host("DOCKER_HOST", "unix://" + home.path() + "/no-engine.sock");
  SystemFacts facts(home.path());
  if (!facts.commandPath("docker")) GTEST_SKIP() << "no docker client on this machine";
  ContainerScanner scanner(builtInPack().defaults.containers.value_or(ContainerSpec{}), facts, {});
  EXPECT_EQ(scanner.scan(), std::nullopt);
}

TEST(ContainerScannerTests, BuiltInPackNeverStopsRootlessContainerHelpers) {
  const std::vector<std::string>& names = builtInPack().defaults.protectedProcesses;
  // These programs carry the network traffic of containers, so stopping one as the owner of a port
  // would cut off what runs behind it. Whole names are compared.
  for (const char* helper : {"rootlesskit", "docker-proxy", "slirp4netns", "pasta"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), helper), names.end()) << helper;
  }
}

}  // namespace
}  // namespace lanternwick
