/*
 * Runs PortScanner over a fake process table and checks the DevServer list each scan returns;
 * project lookup works on real folders in a temporary directory. The helpers build node processes
 * with one listening port each and a rule pack that names node as a dev server. Two tests keep one
 * scanner across several scans and change the table or the disk in between, because CPU use and
 * remembered projects depend on what an earlier scan left behind. The last test asks
 * ProjectResolver directly how it normalizes a home path.
 */
#include "LanternwickKit/System/PortScanner.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t user = 1000;
// A fixed instant keeps process ages and CPU intervals independent of the real clock.
const Date takenAt = Date(std::chrono::seconds(1'800'000'000));

RulePack serverPack() {
  RulePack pack;
  pack.defaults.devServerProcesses = {"node"};
  pack.defaults.protectedPorts = {5432};
  return pack;
}

// The process starts an hour before takenAt and has used 5 seconds of CPU time, the base for later
// CPU deltas. Without a cwd it has no folder from which a project could be found.
ProcessRecord listener(std::int32_t pid, std::int64_t port, std::optional<std::string> cwd = std::nullopt) {
  ProcessRecord record;
  record.pid = pid;
  record.ppid = 1;
  record.uid = user;
  record.name = "node";
  record.startTime = takenAt - std::chrono::hours(1);
  record.cwd = std::move(cwd);
  record.cpuTimeNanos = 5'000'000'000;
  record.listeners = {{port, "*"}};
  return record;
}

void writeFile(const std::string& path, const std::string& contents) {
  // An ofstream creates no folders and would fail silently, so the parents must exist first. The
  // temporary stream closes at the end of its statement, so the text is on disk when the helper
  // returns.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << contents;
}

TEST(PortScannerTests, CPUUseComesFromTheSecondScanOn) {
  FakeProcessTable table({listener(700, 3000)}, user, takenAt);
  PortScanner scanner(serverPack(), table, "/nonexistent-home");
  std::vector<DevServer> first = scanner.scan({});
  ASSERT_EQ(first.size(), 1u);
  // One sample gives no interval to measure over, so the answer is unknown rather than zero.
  EXPECT_EQ(first[0].cpuPercent, std::nullopt);

  // CPU time grows by 1 second while the table's clock moves by 2, so the second scan must report
  // 1 / 2 = 50 percent.
  table.records[0].cpuTimeNanos = 6'000'000'000;
  table.takenAt += std::chrono::seconds(2);
  std::vector<DevServer> second = scanner.scan({});
  ASSERT_EQ(second.size(), 1u);
  ASSERT_TRUE(second[0].cpuPercent);
  EXPECT_DOUBLE_EQ(*second[0].cpuPercent, 50.0);

  // Only the ports passed in protect: the pack's own list is the caller's to add.
  table.records[0].listeners = {{5432, "127.0.0.1"}};
  EXPECT_EQ(scanner.scan({}).at(0).status, DevServer::Status::detached);
  EXPECT_EQ(scanner.scan({5432}).at(0).status, DevServer::Status::protected_);
}

TEST(PortScannerTests, FindsTheProjectOfEachWorkingFolder) {
  TemporaryFolder folder;
  // Project roots are compared as strings, so links in the temporary path are resolved before
  // expected paths are built from it.
  const std::string home = fs::canonical(folder.path()).string() + "/home";
  fs::create_directories(home + "/.git");  // the home folder itself never is a project
  fs::create_directories(home + "/code/shop/.git");
  fs::create_directories(home + "/code/shop/web/src");
  // A linked worktree has a .git file instead of a folder. The repository name comes from the
  // link's text, here the folder before /.git/worktrees/, since the target itself is never
  // created.
  writeFile(home + "/code/shop-feature/.git", "gitdir: ../shop/.git/worktrees/shop-feature\n");
  fs::create_directories(home + "/code/shop-feature/api");
  fs::create_directories(home + "/code/shop/vendor/lib/.git");
  writeFile(home + "/code/shop/modules/ui/.git", "gitdir: ../../.git/modules/ui\n");
  // Without a gitdir entry the file still marks a project root, which then takes its folder's
  // name.
  writeFile(home + "/code/broken/.git", "nothing here\n");
  fs::create_directories(home + "/notes");
  fs::create_directories(folder / "outside/.git");

  struct Case {
    const char* name;
    std::string cwd;
    std::optional<ProjectRef> project;
  };
  const std::string code = home + "/code";
  const Case cases[] = {
      {"two levels below the root", code + "/shop/web/src", ProjectRef{code + "/shop", "shop", std::nullopt}},
      {"a linked worktree, named after its repository", code + "/shop-feature/api",
       ProjectRef{code + "/shop-feature", "shop", "shop"}},
      {"a nested repository wins", code + "/shop/vendor/lib",
       ProjectRef{code + "/shop/vendor/lib", "lib", std::nullopt}},
      {"a submodule, under its own name", code + "/shop/modules/ui",
       ProjectRef{code + "/shop/modules/ui", "ui", std::nullopt}},
      {"an unreadable link", code + "/broken", ProjectRef{code + "/broken", "broken", std::nullopt}},
      {"no repository up to the home folder", home + "/notes", std::nullopt},
      {"the home folder itself", home, std::nullopt},
      {"outside the home folder", folder / "outside", std::nullopt},
  };
  std::vector<ProcessRecord> records;
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    // Each case gets its own pid and port, so the third one listens on 3002. The port finds its
    // server again below, whatever order the scan returns.
    records.push_back(
        listener(static_cast<std::int32_t>(100 + index), static_cast<std::int64_t>(3000 + index), cases[index].cwd));
  }
  FakeProcessTable table(records, user, takenAt);
  // The trailing slash must not stop working folders from matching the home folder.
  PortScanner scanner(serverPack(), table, home + "/");
  std::vector<DevServer> servers = scanner.scan({});
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(cases[index].name);
    auto found = std::find_if(servers.begin(), servers.end(), [&](const DevServer& s) {
      return s.ports == std::vector<std::int64_t>{3000 + (std::int64_t)index};
    });
    ASSERT_NE(found, servers.end());
    EXPECT_EQ(found->project, cases[index].project);
  }

  // An answer is kept for the life of the scanner.
  fs::create_directories(home + "/notes/.git");
  // A new resolver sees the folder just created, so the missing project in the scan below can only
  // come from the old scanner's memory.
  EXPECT_EQ(ProjectResolver(home).resolve(home + "/notes"), (ProjectRef{home + "/notes", "notes", std::nullopt}));
  servers = scanner.scan({});
  auto notes = std::find_if(servers.begin(), servers.end(),
                            [&](const DevServer& s) { return s.process.cwd == home + "/notes"; });
  ASSERT_NE(notes, servers.end());
  EXPECT_EQ(notes->project, std::nullopt);
}

TEST(PortScannerTests, AHomeThatCannotBeResolvedLosesItsTrailingSlash) {
  EXPECT_EQ(ProjectResolver("/no/such/home/").home(), "/no/such/home");
  // The root is the one path whose slash must stay, as cutting it would leave an empty string.
  EXPECT_EQ(ProjectResolver("/").home(), "/");
}

}  // namespace
}  // namespace lanternwick
