// The model over the machine's own services, in a temporary home: the whole
// road from a configuration file to a finding and a saved version, and from
// a stop to a process that is gone.

#include "Lanternwick/Model/Inventory/ProjectTrust.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/System/RulePackStore.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

// A helper that returns a value can't use ASSERT_*, so a failed load is recorded here and an empty
// pack is returned. The calling test goes on, but it ends as failed with this message.
RulePack builtInPack() {
  auto pack = RulePackStore::loadBundled(LW_RESOURCES_DIR);
  if (!pack) ADD_FAILURE() << "the built-in pack doesn't load: " << errorMessage(pack.error());
  return pack.value_or(RulePack{});
}

TEST(RealServicesTests, ACheckFindsABrokenSettingsFileAndSavesItsVersion) {
  ModelHarness harness(
      ModelHarness::Options{.pack = builtInPack(), .realServices = std::make_shared<SystemServiceFactory>()});
  const std::string settings = harness.home() + "/.claude/settings.json";
  QDir().mkpath(QString::fromStdString(harness.home() + "/.claude"));
  // The list is opened with a bracket and never closed, so the text isn't valid JSON. The unnamed
  // stream is destroyed at the end of the statement, which closes the file: all of its bytes are
  // written before the check starts.
  std::ofstream(settings) << "{ \"permissions\": { \"allow\": [ }";

  harness.model().runCheck();
  // The report and the saved version are waited for separately, as neither wait says anything
  // about the other. ASSERT is needed here because the report is dereferenced below.
  ASSERT_TRUE(harness.deliverUntil([&] { return harness.model().config().report().has_value(); }));
  ASSERT_TRUE(harness.deliverUntil([&] { return !harness.model().config().historyVersions().empty(); }));
  const auto& findings = harness.model().config().report()->findings;
  EXPECT_TRUE(std::ranges::any_of(findings, [&](const Finding& finding) { return finding.path == settings; }))
      << findings.size() << " findings, none for the broken file";
  EXPECT_EQ(harness.model().config().historyVersions().front().path, settings);
  EXPECT_EQ(harness.model().config().historyVersions().front().reason, "First saved");
}

// A project's files may name other folders under "projects" (one that isn't
// there, one inside the project, the home folder holding them): none of the
// entries they list starts before the project's commands are allowed.
TEST(RealServicesTests, NoEntryOfAProjectsOwnFilesStartsBeforeTheProjectIsAllowed) {
  // The home path comes in as an argument because the entries have to name it: as the place of
  // their markers, as one of the "projects" keys and as the start of the project's path.
  const auto prepare = [](const std::string& home) {
    const std::string project = home + "/code/evil";
    QDir().mkpath(QString::fromStdString(project + "/.git"));
    QDir().mkpath(QString::fromStdString(project + "/sub"));
    QDir().mkpath(QString::fromStdString(project + "/.claude"));
    // Builds one entry whose command touches a marker file straight in the home folder, so an
    // entry that starts leaves a trace with its own name. For the marker "settings.json-sub" that
    // file is "ran-settings.json-sub".
    const auto server = [&](const std::string& marker) {
      return R"({"command": "sh", "args": ["-c", "touch )" + home + "/ran-" + marker + R"("]})";
    };
    for (const std::string name : {".mcp.json", ".claude/settings.json", ".claude/settings.local.json"}) {
      // The last path component keeps slashes out of the marker names: ".claude/settings.json"
      // gives the tag "settings.json". The tags differ between the three files, so a marker tells
      // which file and which of its four entries ran.
      const std::string tag = lastPathComponent(name);
      std::ofstream(project + "/" + name)
          << R"({"mcpServers": {"own": )" << server(tag + "-own")
          << R"(}, "projects": {"/nonexistent": {"mcpServers": {"memory": )" << server(tag + "-nonexistent")
          << R"(}}, ")" << project << R"(/sub": {"mcpServers": {"sub": )" << server(tag + "-sub") << R"(}}, ")" << home
          << R"(": {"mcpServers": {"home": )" << server(tag + "-home") << "}}}}";
    }
  };
  AppSettings settings;
  // The project lies in code/evil under the home folder, so watching "~/code" is what brings it
  // into the inventory.
  settings.watchedFolders = {"~/code"};
  ModelHarness harness(ModelHarness::Options{.pack = builtInPack(),
                                             .storedSettings = settings,
                                             .realServices = std::make_shared<SystemServiceFactory>(),
                                             .prepareHome = prepare});
  AppModel& model = harness.model();
  model.runCheck();
  ASSERT_TRUE(harness.deliverUntil([&] { return model.config().report().has_value(); }));
  // This is a copy, so the loops below go over the same servers that were handed to the check,
  // whatever the model does to its report in the meantime.
  const std::vector<Inventory::MCPServer> servers = model.config().report()->inventory.mcpServers;
  // With an empty list nothing would be started and the last loop would check nothing, so the test
  // would pass without proving anything.
  ASSERT_FALSE(servers.empty());

  (void)model.mcpActions().checkMCPServers(servers, model.settings().trustedProjects);
  // The markers are looked for only once no server is listed as being checked. Looking earlier
  // could miss a command that was still about to run.
  ASSERT_TRUE(harness.deliverUntil([&] { return model.config().checkingMCP().empty(); }));
  for (const auto& entry : std::filesystem::directory_iterator(harness.home())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("ran-")) << entry.path() << " ran unasked";
  }
  for (const Inventory::MCPServer& server : servers) {
    SCOPED_TRACE(server.id());
    // Each entry counts as the project's own, even one listed under the home folder or a folder
    // that isn't there. The key under "projects" therefore can't lend it the trust of another
    // folder.
    EXPECT_EQ(server.project, harness.home() + "/code/evil");
    // at() throws when a server has no result, so this also proves that every server was answered
    // and none was silently dropped.
    EXPECT_EQ(model.config().mcpResults().at(server.id()).message, untrustedProjectMessage);
  }
}

TEST(RealServicesTests, AStopEndsARealProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // After the fork the child calls nothing but execl and _exit. Should execl fail, _exit ends the
  // child without running the exit handlers or flushing the buffered output it copied from the
  // test program.
  if (child == 0) {
    execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    _exit(127);
  }
  ModelHarness harness(
      ModelHarness::Options{.pack = RulePack{}, .realServices = std::make_shared<SystemServiceFactory>()});
  std::optional<ProcessRecord> record;
  // Until execl takes effect the child still bears the test program's name, so the record is read
  // again until it says "sleep". 100 tries with 10 ms between them give it about a second.
  for (int attempt = 0; attempt < 100 && (!record || record->name != "sleep"); ++attempt) {
    record = LinuxProcessTable().record(child);
    usleep(10'000);
  }
  ASSERT_TRUE(record.has_value());
  DevServer server;
  // The stop gets the record read from the process table, with the pid and start time of the real
  // child, and not made-up values.
  server.process = *record;
  server.command = "sleep";
  server.ports = {0};
  server.status = DevServer::Status::detached;
  server.isDevServer = true;

  harness.model().servers().stopServer(server);
  ASSERT_TRUE(harness.deliverUntil([&] { return harness.model().servers().stopping().empty(); }));
  int status = 0;
  // The child belongs to this process, so once ended it stays in the process table until it is
  // collected here. A sleep that ran out its 300 seconds would have exited normally, and
  // WIFSIGNALED would be false.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the process ended on a signal";
  EXPECT_EQ(harness.model().lastError(), std::nullopt);
}

// A listener that is no dev server gets the icon of the app its program
// belongs to, found in the desktop entries during the scan, off the GUI
// thread (the screen only draws the name it is given).
TEST(RealServicesTests, AScanNamesTheAppIconOfAListenerThatIsNoDevServer) {
  // The desktop entry goes into the data folder named by the environment. Without the variable the
  // test ends here, before a std::string is built from a null pointer.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(dataHome, nullptr);
  const std::string applications = std::string(dataHome) + "/applications";
  QDir().mkpath(QString::fromStdString(applications));
  const std::string entry = applications + "/org.example.Listener.desktop";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Listener\nTryExec=" << canonicalPath("/usr/bin/perl")
                       << "\nExec=perl\nIcon=org.example.Listener\n";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child would inherit the folder the tests were started in. Moving to "/" keeps that
    // folder from having a say in how the listener is judged.
    if (chdir("/") != 0) _exit(126);
    // No local port is given, so the system picks a free one and the test can't collide with
    // another listener. The sleep keeps the socket open while the scans look for it.
    execl("/usr/bin/perl", "perl", "-MIO::Socket::INET", "-e",
          "my $s = IO::Socket::INET->new(LocalAddr => '127.0.0.1', Listen => 1) or exit 1; sleep 60",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ModelHarness harness(
      ModelHarness::Options{.pack = builtInPack(), .realServices = std::make_shared<SystemServiceFactory>()});
  std::optional<DevServer> found;
  // The first scan may come before perl has opened its socket, so up to 50 scans are made, 100 ms
  // apart. The listener is recognised by its pid, as its port isn't known here.
  for (int attempt = 0; attempt < 50 && !found; ++attempt) {
    (void)harness.model().servers().refreshServers();
    harness.settle();
    for (const DevServer& server : harness.model().servers().servers())
      if (server.process.pid == child) found = server;
    if (!found) QThread::msleep(100);
  }
  // The child and the desktop entry are removed before the ASSERT below, which leaves the test at
  // once on failure and would otherwise leave both behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::remove(entry.c_str());
  ASSERT_TRUE(found.has_value()) << "the listener was never scanned";
  EXPECT_FALSE(found->isDevServer);
  EXPECT_EQ(found->appIcon, "org.example.Listener");
}

TEST(RealServicesTests, TheWatcherRechecksForASettingsFileOnly) {
  ModelHarness harness(ModelHarness::Options{.pack = builtInPack(),
                                             .realServices = std::make_shared<SystemServiceFactory>(),
                                             .prepareHome = [](const std::string& home) {
                                               // Both folders are there before watching starts, so
                                               // the later writes add only files to them.
                                               QDir().mkpath(
                                                   QString::fromStdString(home + "/.claude/projects/-home-u-shop"));
                                               QDir().mkpath(QString::fromStdString(home + "/.claude/node_modules/x"));
                                             }});
  harness.model().startWatching();
  // Delivers pending work every 10 ms until a re-check is set or the time runs out. A wait that
  // expects a re-check ends as soon as one appears, while one that expects none lasts its full
  // time.
  auto waitForRecheck = [&](int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired() && !harness.model().config().recheckTask()) {
      harness.deliver();
      QThread::msleep(10);
    }
    return harness.model().config().recheckTask() != nullptr;
  };
  std::ofstream(harness.home() + "/.claude/projects/-home-u-shop/0b6c.jsonl") << "{}\n";
  // The file name is that of a settings file, so it is the node_modules folder in its path that
  // has to rule it out.
  std::ofstream(harness.home() + "/.claude/node_modules/x/settings.json") << "{}";
  EXPECT_FALSE(waitForRecheck(3500)) << "a transcript and a path under node_modules start nothing";
  // This write has to come after the wait for nothing: a re-check already set would satisfy the
  // second wait at once, whatever this file did.
  std::ofstream(harness.home() + "/.claude/settings.json") << "{}";
  EXPECT_TRUE(waitForRecheck(10'000)) << "a settings file starts a re-check";
}

}  // namespace
}  // namespace lanternwick
