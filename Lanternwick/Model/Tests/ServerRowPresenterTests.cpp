/*
 * Checks how one server becomes the texts, links, tones and menu of its row. Each test makes a
 * server with a shared helper, changes the fields its case is about and compares what
 * presentServerRow returns. That function also takes the set of processes being stopped and the
 * CPU histories, both keyed by the server's identity, and an optional text for how long it has
 * run. All of these are plain values, so the tests need neither a running model nor a real
 * process.
 */
#include "Lanternwick/Model/Servers/ServerRowPresenter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using Look = ServerRowLook;

// CPU, memory, working folder and project are left unset, and the cases rely on that: the row
// shows a dash for the CPU, an empty memory text and no folder.
DevServer server(std::vector<std::int64_t> ports, DevServer::Status status) {
  DevServer made;
  made.process.pid = 4242;
  made.process.startTime = Date{std::chrono::seconds(1'700'000'000)};
  made.ports = std::move(ports);
  made.command = "npm run dev";
  made.status = status;
  made.isDevServer = true;
  return made;
}

TEST(ServerRowPresenterTests, RowFollowsTheServer) {
  struct Case {
    std::string name;
    DevServer server;
    bool stopping = false;
    std::string portTab;
    // The tab's link and the address to open can differ: a protected server on port 5432 has an
    // address to open, but its tab leads nowhere.
    std::optional<std::string> tabURL;
    std::optional<std::string> openURL;
    std::string cpu;
    std::string memory;
    std::optional<std::string> folder;
    Look::StopControl stop;
    Look::Tone tone;
    Look::Background background;
    // False for the protected server only. One that is already being stopped keeps its menu entry
    // enabled.
    bool menuStopEnabled;
  };
  // Takes the server by value and returns the changed copy, so that a case can set extra fields
  // inside the table's initializer.
  auto with = [](DevServer made, auto change) {
    change(made);
    return made;
  };
  // The tab shows the first port and how many more there are: 3000, 3001 and 9229 give ":3000 +2".
  // Percentages are shown whole, so 12.4 reads "12%" and 0.4 reads "0%". Servers left behind,
  // detached or orphaned, get the accent tone and the wash.
  const Case cases[] = {
      {"three ports, project root wins over the working folder",
       with(server({3000, 3001, 9229}, DevServer::Status::running),
            [](DevServer& s) {
              s.project = ProjectRef{"/home/u/shop", "shop", std::nullopt};
              s.process.cwd = "/home/u/shop/web";
              s.cpuPercent = 12.4;
              // A megabyte is 1024 * 1024 bytes here, so this reads "300 MB".
              s.process.residentBytes = 300 * 1024 * 1024;
            }),
       false, ":3000 +2", "http://localhost:3000", "http://localhost:3000", "12%", "300 MB", "/home/u/shop",
       Look::StopControl::stopButton, Look::Tone::green, Look::Background::hoverTintOnly, true},
      {"no port: inert tab, open does nothing, no CPU, no memory, no folder", server({}, DevServer::Status::detached),
       false, ":\u2013", std::nullopt, std::nullopt, "\u2013", "", std::nullopt, Look::StopControl::stopButton,
       Look::Tone::accent, Look::Background::leftBehindWash, true},
      {"protected: label, neutral, inert tab, menu Stop disabled",
       with(server({5432}, DevServer::Status::protected_), [](DevServer& s) { s.process.cwd = "/srv/db"; }), false,
       ":5432", std::nullopt, "http://localhost:5432", "\u2013", "", "/srv/db", Look::StopControl::protectedLabel,
       Look::Tone::neutral, Look::Background::hoverTintOnly, false},
      {"being stopped shows progress",
       with(server({5173, 24678}, DevServer::Status::orphaned), [](DevServer& s) { s.cpuPercent = 0.4; }), true,
       ":5173 +1", "http://localhost:5173", "http://localhost:5173", "0%", "", std::nullopt,
       Look::StopControl::progress, Look::Tone::accent, Look::Background::leftBehindWash, true},
      {"an empty working folder is no folder",
       with(server({8080}, DevServer::Status::running),
            [](DevServer& s) {
              s.process.cwd = "";
              // A reading of 0 is still a reading and shows "0 MB"; only a missing one leaves the
              // text empty.
              s.process.residentBytes = 0;
            }),
       false, ":8080", "http://localhost:8080", "http://localhost:8080", "\u2013", "0 MB", std::nullopt,
       Look::StopControl::stopButton, Look::Tone::green, Look::Background::hoverTintOnly, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unordered_set<ProcessIdentity> stopping;
    // The progress control comes from this set and not from the server's status, so the set has to
    // hold the server's own identity.
    if (c.stopping) stopping.insert(c.server.id());
    const std::unordered_map<ProcessIdentity, std::vector<double>> history{{c.server.id(), {1, 2, 3}}};
    const Look look = presentServerRow(c.server, stopping, history);
    EXPECT_EQ(look.portTabText(), c.portTab);
    EXPECT_EQ(look.portTabURL, c.tabURL);
    EXPECT_EQ(look.openURL, c.openURL);
    EXPECT_EQ(look.cpuText, c.cpu);
    EXPECT_EQ(look.memoryText, c.memory);
    EXPECT_EQ(look.folder, c.folder);
    EXPECT_EQ(look.stopControl, c.stop);
    EXPECT_EQ(look.statusTone, c.tone);
    EXPECT_EQ(look.sparklineTone, c.tone);
    EXPECT_EQ(look.background, c.background);
    // Compared with the server's own answer and not with a column of the table, so the accent on
    // Stop can't drift from what counts as left behind.
    EXPECT_EQ(look.stopIsAccent, c.server.isLeftBehind());
    EXPECT_EQ(look.cpuHistory, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(look.processIDText, "4242");

    std::vector<Look::MenuItem> menu{{"Open in Browser", true}};
    // Without a folder the entry is left out, not disabled. "Open in Browser" stays enabled even
    // for a server without a port, where opening does nothing.
    if (c.folder) menu.push_back({"Show in Folder", true});
    menu.push_back({"Copy Process ID", true});
    // An entry without a title sets Stop apart from the ones above it.
    menu.push_back({"", true});
    menu.push_back({"Stop", c.menuStopEnabled});
    EXPECT_EQ(look.menu, menu);
  }
}

TEST(ServerRowPresenterTests, TextsComeFromTheServersDescription) {
  DevServer made = server({3000}, DevServer::Status::running);
  made.project = ProjectRef{"/home/u/shop", "shop", std::nullopt};
  made.agent = AgentLink{"claude", "Claude Code", std::nullopt, true};
  const Look look = presentServerRow(made, {}, {});
  EXPECT_EQ(look.statusText, "Started by Claude Code");
  // How long it has run stands apart from the status, as the process table
  // read it.
  EXPECT_EQ(look.uptimeText, "");
  const Look running = presentServerRow(made, {}, {}, "12m");
  EXPECT_EQ(running.statusText, "Started by Claude Code");
  EXPECT_EQ(running.uptimeText, "12m");
  made.status = DevServer::Status::orphaned;
  // An orphaned server keeps its agent, and the text now says that the agent's session ended. This
  // call makes a new row; the one in look was made before the change, so the lines below still
  // describe a running server.
  EXPECT_EQ(presentServerRow(made, {}, {}, "2h 5m").statusText, "Left behind: its Claude Code session ended");
  EXPECT_EQ(look.spokenDescription, "Port 3000, npm run dev, shop. Started by Claude Code.");
  EXPECT_EQ(look.agentToolID, "claude");
  // The agent's id takes the place of the symbol, so a row with an agent has an empty one.
  EXPECT_EQ(look.statusSymbol, "");
  EXPECT_TRUE(look.cpuHistory.empty());
}

// Without an agent the status mark says what the server is: a protected one
// the lock shield, any other a terminal.
TEST(ServerRowPresenterTests, StatusSymbolWithoutAnAgent) {
  struct Case {
    const char* name;
    DevServer::Status status;
    std::string symbol;
  };
  const Case cases[] = {
      {"protected", DevServer::Status::protected_, "lock.shield"},
      {"running", DevServer::Status::running, "terminal"},
      {"left behind", DevServer::Status::orphaned, "terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Look look = presentServerRow(server({5432}, c.status), {}, {});
    EXPECT_EQ(look.statusSymbol, c.symbol);
    EXPECT_EQ(look.agentToolID, std::nullopt);
  }
}

}  // namespace
}  // namespace lanternwick
