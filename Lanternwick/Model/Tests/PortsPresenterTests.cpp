// The Servers screen's presenters: groups under a filter, the group card's
// header, the other listeners as apps and their preview, the lookup, the
// screen's readouts and confirmations, and the containers card.

#include "Lanternwick/Model/Servers/ContainerRows.hpp"
#include "Lanternwick/Model/Servers/ListenerApps.hpp"
#include "Lanternwick/Model/Servers/PortGroups.hpp"
#include "Lanternwick/Model/Servers/PortLookupQuery.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using Status = DevServer::Status;
// Handed to the presenters as the home folder, so a path under it is expected back shortened:
// "/home/ada/code/B" shows as "~/code/B". Paths outside it, such as "/srv/one/shop", serve where
// the folder must not matter.
const std::string home = "/home/ada";

// Builds a dev server with fixed values for what a case doesn't name, so a test sets further
// fields on the result when they matter. Everything derives from the arguments, so two calls with
// the same ones describe the same process.
DevServer server(std::int32_t pid, std::optional<std::string> project, Status status = Status::running,
                 std::vector<std::int64_t> ports = {3000}) {
  DevServer made;
  made.process.pid = pid;
  // Offset by the pid so that different processes get different start times and the same pid gets
  // the same one on each call.
  made.process.startTime = Date{std::chrono::seconds(1'700'000'000 + pid)};
  made.process.name = "node";
  made.ports = std::move(ports);
  made.command = "npm run dev";
  made.status = status;
  made.isDevServer = true;
  if (project) {
    // The project's name is what follows the last slash: "/srv/one/shop" gives "shop". Without a
    // slash, npos + 1 wraps to 0 and the whole text becomes the name.
    const std::size_t slash = project->rfind('/');
    made.project = ProjectRef{*project, project->substr(slash + 1), std::nullopt};
  }
  return made;
}

// Keeps the groups' order and number, so one comparison with a list of titles checks sorting and
// filtering together.
std::vector<std::string> titles(const std::vector<ServerGroup>& groups) {
  std::vector<std::string> out;
  for (const ServerGroup& group : groups) out.push_back(group.title);
  return out;
}

std::vector<std::int32_t> pids(const std::vector<DevServer>& servers) {
  std::vector<std::int32_t> out;
  for (const DevServer& made : servers) out.push_back(made.process.pid);
  return out;
}

// Three servers of A (one left behind unless told), two of B, one without a project.
std::vector<DevServer> scene(Status aLeft, Status bStatus, Status loose) {
  // The pids are fixed so that expectations can name them: the parameters set the status of 2, 4
  // and 6, while 1, 3 and 5 keep running. Each project thus has a running server beside the one
  // that varies.
  return {server(1, home + "/code/A", Status::running), server(2, home + "/code/A", aLeft),
          server(3, home + "/code/A", Status::running), server(4, home + "/code/B", bStatus),
          server(5, home + "/code/B", Status::running), server(6, std::nullopt, loose)};
}

TEST(PortsPresenterTests, GroupsComeInTheScreensOrderAndFilterAfterIt) {
  struct Case {
    std::string name;
    std::vector<DevServer> servers;
    PortsFilter filter;
    std::vector<std::string> titles;
  };
  // Groups holding an orphaned or detached server lead; within each half, projects come before "No
  // project", then names decide. In the second case A and "No project" both have one left behind,
  // so both pass B, with A first. For "digits by value" the input is given as app10, app2, so
  // neither input order nor plain text order would yield app2 first. In the zeta case the filter
  // hides the orphaned server that puts zeta ahead; sorting after filtering would give alpha,
  // zeta.
  const Case cases[] = {
      {"left behind first, then projects, then no project",
       scene(Status::orphaned, Status::running, Status::running),
       PortsFilter::all,
       {"A", "B", "No project"}},
      {"a left-behind no project comes second",
       scene(Status::orphaned, Status::running, Status::detached),
       PortsFilter::all,
       {"A", "No project", "B"}},
      {"only no project left behind leads",
       scene(Status::running, Status::running, Status::detached),
       PortsFilter::all,
       {"No project", "A", "B"}},
      {"digits by value", {server(1, home + "/app10"), server(2, home + "/app2")}, PortsFilter::all, {"app2", "app10"}},
      {"stray keeps B's left-behind servers only",
       scene(Status::running, Status::orphaned, Status::running),
       PortsFilter::stray,
       {"B"}},
      {"protected with none protected is empty",
       scene(Status::orphaned, Status::running, Status::running),
       PortsFilter::protected_,
       {}},
      {"the order is decided before the filter",
       {server(1, home + "/code/zeta", Status::orphaned), server(2, home + "/code/zeta", Status::protected_),
        server(3, home + "/code/alpha", Status::protected_)},
       PortsFilter::protected_,
       {"zeta", "alpha"}},
      {"no servers", {}, PortsFilter::all, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(titles(portGroups(c.servers, c.filter, home)), c.titles);
  }
  // A filter trims the servers inside a group as well as dropping whole groups: B holds pids 4 and
  // 5, and only the orphaned 4 remains under stray.
  const auto stray = portGroups(scene(Status::running, Status::orphaned, Status::running), PortsFilter::stray, home);
  // Asserted rather than expected, since the lines after it index the first group and must not run
  // on an empty list.
  ASSERT_EQ(stray.size(), 1u);
  EXPECT_EQ(pids(stray[0].servers), std::vector<std::int32_t>{4});
  EXPECT_EQ(stray[0].path, "~/code/B");
}

// Both projects are called "shop" and neither has a server left behind, so title and status tie
// and the path, which is the group's id, has to decide. Otherwise cards could trade places
// whenever a scan lists processes in another order.
TEST(PortsPresenterTests, GroupsEqualUnderEveryRuleKeepOneOrderAcrossScans) {
  const DevServer first = server(1, "/srv/one/shop");
  const DevServer second = server(2, "/srv/two/shop");
  const auto once = portGroups({first, second}, PortsFilter::all, home);
  const auto swapped = portGroups({second, first}, PortsFilter::all, home);
  ASSERT_EQ(once.size(), 2u);
  EXPECT_EQ(once[0].id, "/srv/one/shop");
  // The second call gets the servers reversed, so a stable sort that merely kept the input order
  // for ties would fail here.
  EXPECT_EQ(swapped[0].id, once[0].id);
  EXPECT_EQ(swapped[1].id, once[1].id);

  DevServer linked = server(3, home + "/code/shop-fix");
  // Replaces the name that server() took from the folder, "shop-fix", with "shop", and fills the
  // third field that it leaves empty. The title then comes from the project's name with
  // "(worktree)" added, while the path still shows the actual folder.
  linked.project = ProjectRef{home + "/code/shop-fix", "shop", "shop"};
  const auto worktree = portGroups({linked}, PortsFilter::all, home);
  ASSERT_EQ(worktree.size(), 1u);
  EXPECT_EQ(worktree[0].title, "shop (worktree)");
  EXPECT_EQ(worktree[0].path, "~/code/shop-fix");
}

TEST(PortsPresenterTests, GroupCardCountsAndStopAll) {
  struct Case {
    std::string name;
    std::vector<DevServer> servers;
    PortsFilter filter;
    std::string count;
    bool stopAll;
  };
  // One root for the whole table, so each case yields exactly one group and the same shortened
  // path.
  const std::string root = home + "/code/shop";
  // Stop all needs at least two servers in the group that aren't protected: two with one protected
  // leaves 1, so no button; three with one protected leaves 2, so it shows. Both the count and the
  // button follow the filtered group, which is why four servers with one detached read as "1
  // server" under stray.
  const Case cases[] = {
      {"one server", {server(1, root)}, PortsFilter::all, "1 server", false},
      {"two, one protected",
       {server(1, root), server(2, root, Status::protected_)},
       PortsFilter::all,
       "2 servers",
       false},
      {"three, one protected",
       {server(1, root), server(2, root), server(3, root, Status::protected_)},
       PortsFilter::all,
       "3 servers",
       true},
      {"four under the stray filter, one left behind",
       {server(1, root), server(2, root, Status::detached), server(3, root), server(4, root)},
       PortsFilter::stray,
       "1 server",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto groups = portGroups(c.servers, c.filter, home);
    ASSERT_EQ(groups.size(), 1u);
    const ServerGroupCardLook look = presentServerGroupCard(groups[0]);
    EXPECT_EQ(look.countText, c.count);
    EXPECT_EQ(look.showsStopAll, c.stopAll);
    EXPECT_EQ(look.path, "~/code/shop");
  }
  // Servers without a project have no folder to show, so the path is absent rather than empty.
  // Comparing the whole struct also pins the title, the count and the hidden button.
  const auto loose = portGroups({server(1, std::nullopt)}, PortsFilter::all, home);
  EXPECT_EQ(presentServerGroupCard(loose.at(0)), (ServerGroupCardLook{"No project", std::nullopt, "1 server", false}));
}

// Starts from server() and changes what sets an ordinary listener apart. The command stays "npm
// run dev" unless a test replaces it, which matters to lookups that search commands.
DevServer listener(std::int32_t pid, std::string name, std::vector<std::int64_t> ports) {
  DevServer made = server(pid, std::nullopt, Status::running, std::move(ports));
  made.process.name = std::move(name);
  // Reads the name back from the process because the parameter was moved from on the line before.
  made.process.executablePath = "/usr/bin/" + made.process.name;
  made.isDevServer = false;
  return made;
}

TEST(PortsPresenterTests, ListenersGatherIntoAppsByName) {
  DevServer firstPostgres = listener(1, "postgres", {5432});
  firstPostgres.appIcon = "org.postgresql.pgAdmin";
  // Apps sort by their lowest port: helper 0, nginx 80, mysqld 3306, postgres 5432. The two
  // postgres processes merge into one app whose ports {5432} and {5433, 5432} become {5432, 5433},
  // sorted and without the duplicate, with a process count of 2.
  const auto apps = listenerApps({firstPostgres, listener(2, "nginx", {80}), listener(3, "mysqld", {3306}),
                                  listener(4, "postgres", {5433, 5432}), listener(5, "helper", {})});
  ASSERT_EQ(apps.size(), 4u);
  EXPECT_EQ(apps[0].name, "helper") << "no port counts as 0";
  EXPECT_EQ(apps[1].name, "nginx");
  EXPECT_EQ(apps[2].name, "mysqld");
  EXPECT_EQ(apps[3], (ListenerApp{"postgres", "/usr/bin/postgres", "org.postgresql.pgAdmin", {5432, 5433}, 2}))
      << "the first process's path and icon";

  struct Case {
    std::string name;
    ListenerApp app;
    ListenerRowLook look;
  };
  // The process count appears as detail from two processes on. At most six ports get a chip and
  // the rest are counted, so nine ports end in "+3", while the accessible name still reads out all
  // nine.
  const Case cases[] = {
      {"two processes", apps[3], {"postgres", "2 processes", {"5432", "5433"}, "postgres, ports 5432, 5433"}},
      {"one port", apps[1], {"nginx", std::nullopt, {"80"}, "nginx, port 80"}},
      {"nine ports",
       {"many", std::nullopt, std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1},
       {"many", std::nullopt, {"1", "2", "3", "4", "5", "6", "+3"}, "many, ports 1, 2, 3, 4, 5, 6, 7, 8, 9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(presentListenerRow(c.app), c.look);
  }
  EXPECT_EQ(otherListenersAccessibleName(3), "Other apps listening, 3");
}

TEST(PortsPresenterTests, AppsOnTheSameLowestPortGoByName) {
  const auto apps = listenerApps({listener(1, "zed", {8000}), listener(2, "alpha", {8000})});
  const auto swapped = listenerApps({listener(2, "alpha", {8000}), listener(1, "zed", {8000})});
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].name, "alpha");
  // Compares every app in full, so the scan's order may not show in the result when the lowest
  // ports are equal.
  EXPECT_EQ(apps, swapped);
}

TEST(PortsPresenterTests, PreviewDropsChipsFromTheEndToFitTheRoom) {
  const auto apps =
      listenerApps({listener(1, "a", {1}), listener(2, "b", {2}), listener(3, "c", {3}), listener(4, "d", {4})});
  const auto candidates = listenerPreviewCandidates(apps);
  // Four apps give five candidates, and a candidate's index is the number of app chips it drops.
  // The last shows no app at all, so its count is the plain total "4" instead of a "+" remainder.
  ASSERT_EQ(candidates.size(), 5u);
  EXPECT_EQ(candidates[0], (std::vector<std::string>{"a :1", "b :2", "c :3", "d :4"}));
  EXPECT_EQ(candidates[1], (std::vector<std::string>{"a :1", "b :2", "c :3", "+1"}));
  EXPECT_EQ(candidates[3], (std::vector<std::string>{"a :1", "+3"}));
  EXPECT_EQ(candidates[4], (std::vector<std::string>{"4"}));
  // An app's chip 50 wide, a count's 20, 6 between.
  std::vector<double> widths;
  for (const auto& chips : candidates) {
    // Starts at minus one gap because the loop adds a gap after every chip, including the last.
    // Four app chips come to 4 * 50 + 3 * 6 = 218. The five widths are 218, 188, 132, 76 and 20.
    double width = -6;
    for (const std::string& chip : chips) width += (chip.find(':') != std::string::npos ? 50 : 20) + 6;
    widths.push_back(width);
  }
  struct Case {
    double room;
    std::size_t chosen;
  };
  // The first candidate that fits wins, and an exact fit counts: 218 takes index 0, 200 takes the
  // 188 wide one, 80 the 76 wide one. With room for 10 nothing fits, and the last is chosen
  // anyway.
  for (const Case c : {Case{1000, 0}, Case{218, 0}, Case{200, 1}, Case{80, 3}, Case{30, 4}, Case{10, 4}}) {
    SCOPED_TRACE(c.room);
    EXPECT_EQ(choosePreview(widths, c.room), c.chosen);
  }
  // An app without ports still gets a chip, with nothing after the colon.
  EXPECT_EQ(listenerPreviewCandidates({{"x", std::nullopt, std::nullopt, {}, 1}}).front(),
            std::vector<std::string>{"x :"});
}

TEST(PortsPresenterTests, LookupReadsPortsAndNames) {
  struct Case {
    std::string query;
    LookupQuery::Kind kind;
    std::int64_t port;
  };
  using Kind = LookupQuery::Kind;
  // A query is a port only if the whole text is one signed 64-bit number with at most one sign;
  // otherwise it's a name and the port stays 0. 9223372036854775808 is one past the largest value,
  // so it's a name, yet with a minus it's exactly INT64_MIN. There is no check for a valid port
  // range here, so -1 parses as a port and simply matches no listener.
  const Case cases[] = {
      {"3000", Kind::port, 3000},
      {"+8080", Kind::port, 8080},
      {"-1", Kind::port, -1},
      {"80a", Kind::name, 0},
      {"9223372036854775808", Kind::name, 0},
      {"-9223372036854775808", Kind::port, INT64_MIN},
      {"+", Kind::name, 0},
      {"-", Kind::name, 0},
      {"+-1", Kind::name, 0},
      {"3 000", Kind::name, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const LookupQuery parsed = parseLookup(c.query);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.port, c.port);
  }
  EXPECT_EQ(trimmedLookup(" \t 3000 \t"), "3000");
  // Blank input gives no query at all, which callers can tell apart from an empty text.
  EXPECT_EQ(trimmedLookup("   "), std::nullopt);
  EXPECT_EQ(lookupLabel(parseLookup("3000")), "Port 3000");
  EXPECT_EQ(lookupLabel(parseLookup("node")), "Matching \"node\"");
  EXPECT_EQ(lookupNothingText(parseLookup("9999")), "Nothing is listening on port 9999. It's free to use.");
  EXPECT_EQ(lookupNothingText(parseLookup("zz")), "Nothing listening matches that name.");
}

TEST(PortsPresenterTests, LookupFindsEveryListenerInScanOrder) {
  DevServer web = server(1, home + "/code/Shop", Status::running, {3000, 3001});
  web.process.name = "vite";
  web.command = "vite --port 3000";
  DevServer api = server(2, std::nullopt, Status::running, {4000});
  api.process.name = "NODE";
  api.command = "node api.js";
  const DevServer postgres = listener(3, "postgres", {5432});
  DevServer byCommand = listener(4, "python3", {8000});
  byCommand.command = "python3 -m http.server";
  // The vector's order stands for the scan's order, and the pids rise along it, so a result of {1,
  // 2, 3, 4} shows that matches aren't regrouped by which field matched.
  const std::vector<DevServer> all{web, api, postgres, byCommand};
  struct Case {
    std::string query;
    std::vector<std::int32_t> pids;
  };
  const Case cases[] = {
      {"3001", {1}},                                      // a process on two ports, once
      {"-1", {}},          {"node", {2}}, {"shop", {1}},  // project name, any case
      {"HTTP", {4}},                                      // command
      {"o", {1, 2, 3, 4}},                                // scan order kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(pids(lookupMatches(all, parseLookup(c.query))), c.pids);
  }
  // A single process turned into an app has the same shape as a gathered one, with a process count
  // of 1.
  EXPECT_EQ(listenerAppOf(postgres), (ListenerApp{"postgres", "/usr/bin/postgres", std::nullopt, {5432}, 1}));
}

TEST(PortsPresenterTests, ScreenSummaryHeaderAndConfirmations) {
  // False means no scan has arrived yet. The screen then shows loading and a blank subtitle
  // instead of claiming there are no servers.
  const PortsScreenLook before = presentPortsScreen(false, {}, PortsFilter::all, home);
  EXPECT_TRUE(before.showsLoading);
  EXPECT_EQ(before.subtitle, "");
  EXPECT_FALSE(before.showsEmptyCard);

  // With no servers at all the empty card speaks for each filter, so the filter's own message has
  // to stay absent or the screen would say the same thing twice.
  for (const PortsFilter filter : {PortsFilter::all, PortsFilter::stray, PortsFilter::protected_}) {
    const PortsScreenLook none = presentPortsScreen(true, {}, filter, home);
    EXPECT_FALSE(none.showsLoading);
    EXPECT_EQ(none.subtitle, "0 dev servers");
    EXPECT_EQ(none.serversValue, "0");
    EXPECT_EQ(none.projectsCaption, "Across 0 projects");
    EXPECT_FALSE(none.serversLive);
    EXPECT_TRUE(none.showsEmptyCard);
    EXPECT_EQ(none.filterMessage, std::nullopt);
    EXPECT_EQ(none.memoryValue, "0");
    EXPECT_EQ(none.cpuValue, "0");
  }

  DevServer big = server(3, home + "/code/shop");
  // 1536 MiB divided by 1024 is the 1.5 GB expected below.
  big.process.residentBytes = 1536ull * 1024 * 1024;
  big.cpuPercent = 12.6;
  DevServer small = server(1, std::nullopt);
  small.cpuPercent = 0.3;
  // None of the three is protected, so the filter leaves no groups, yet the subtitle, memory and
  // CPU readouts still cover the unfiltered servers: 12.6 + 0.3 = 12.9 shows as "13".
  const PortsScreenLook mixed =
      presentPortsScreen(true, {small, server(2, std::nullopt), big}, PortsFilter::protected_, home);
  EXPECT_EQ(mixed.projectsCaption, "In 1 project") << "the servers of no project count none";
  EXPECT_EQ(presentPortsScreen(true, {small}, PortsFilter::all, home).projectsCaption, "Across 0 projects");
  EXPECT_EQ(
      presentPortsScreen(true, {small, big, server(4, home + "/code/web")}, PortsFilter::all, home).projectsCaption,
      "Across 2 projects");
  EXPECT_EQ(mixed.subtitle, "3 dev servers");
  EXPECT_EQ(mixed.stopLeftBehindText, std::nullopt) << "only Refresh";
  EXPECT_FALSE(mixed.leftBehindAlert);
  EXPECT_EQ(mixed.leftBehindCaption, "Every server has its session");
  EXPECT_EQ(mixed.filterMessage, "No dev servers are on the protected list.");
  EXPECT_TRUE(mixed.groups.empty());
  EXPECT_EQ(mixed.memoryValue, "1.5");
  EXPECT_EQ(mixed.memoryUnit, "GB");
  EXPECT_EQ(mixed.cpuValue, "13");
  EXPECT_TRUE(mixed.serversLive);
  EXPECT_EQ(presentPortsScreen(true, {big}, PortsFilter::all, home).projectsCaption, "In 1 project");
  EXPECT_EQ(presentPortsScreen(true, {big}, PortsFilter::stray, home).filterMessage, "No servers were left behind.");

  struct Case {
    int leftBehind;
    std::string button, title, confirm, subtitle;
  };
  // One server has its own wording, with no number in the button or the title; from there on the
  // count is spelled out.
  const Case cases[] = {
      {1, "Stop the one left behind", "Stop the server left behind?", "Stop It", "1 dev server, 1 left behind"},
      {3, "Stop 3 left behind", "Stop the 3 servers left behind?", "Stop 3 Servers", "3 dev servers, 3 left behind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftBehind);
    std::vector<DevServer> servers;
    for (int index = 0; index < c.leftBehind; ++index)
      servers.push_back(server(index + 1, std::nullopt, Status::orphaned));
    const PortsScreenLook look = presentPortsScreen(true, servers, PortsFilter::all, home);
    EXPECT_EQ(look.stopLeftBehindText, c.button);
    EXPECT_EQ(look.subtitle, c.subtitle);
    EXPECT_TRUE(look.leftBehindAlert);
    EXPECT_EQ(look.leftBehindCaption, "Their sessions have ended");
    // Takes its count from the look, so the question agrees with the button that leads to it.
    const StopConfirmation confirmation = stopLeftBehindConfirmation(look.leftBehindCount);
    EXPECT_EQ(confirmation.title, c.title);
    EXPECT_EQ(confirmation.button, c.confirm);
  }

  // Three servers with one protected: the confirmation promises "Stop 2 Servers", leaving the
  // protected one out of the count.
  const auto groups = portGroups({server(1, home + "/code/shop"), server(2, home + "/code/shop", Status::protected_),
                                  server(3, home + "/code/shop")},
                                 PortsFilter::all, home);
  EXPECT_EQ(stopGroupConfirmation(groups.at(0)),
            (StopConfirmation{"Stop every server in shop?", "Stop 2 Servers",
                              "Each server gets a few seconds to shut down before it's forced to quit."}));
  // Without a group the title falls back to wording that names no project.
  EXPECT_EQ(stopGroupConfirmation(std::nullopt).title, "Stop every server in this project?");
}

TEST(PortsPresenterTests, ContainerRows) {
  EXPECT_EQ(containersDetail(1), "1 running in Docker");
  EXPECT_EQ(containersDetail(3), "3 running in Docker");
  // Six ports but no folder and no protection. The row shows the first four as chips and, unlike a
  // listener's row, adds no "+2" for the rest.
  Container bare{"abc", "web", "node:20", {1, 2, 3, 4, 5, 6}, {}, std::nullopt, std::nullopt, std::nullopt, false};
  const ContainerRowLook plain = presentContainerRow(bare, home, std::nullopt);
  EXPECT_EQ(plain.portChips, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(plain.detail, "node:20");
  EXPECT_EQ(plain.help, "");
  EXPECT_FALSE(plain.isProtected);

  Container full = bare;
  full.projectFolder = home + "/code/shop";
  full.isProtected = true;
  const ContainerRowLook guarded = presentContainerRow(full, home, "2h");
  // The detail joins the parts that exist with a middle dot: image, shortened folder, uptime. The
  // bare container has just the image and so no separator. The uptime comes in as finished text,
  // so the row does no time arithmetic.
  EXPECT_EQ(guarded.detail, "node:20 \u00B7 ~/code/shop \u00B7 up 2h");
  EXPECT_TRUE(guarded.isProtected);
  EXPECT_EQ(guarded.help, "It serves a protected port, so Lanternwick never stops it. Change the list in Settings.");
}

}  // namespace
}  // namespace lanternwick
