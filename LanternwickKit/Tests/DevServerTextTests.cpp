/*
 * Checks two wordings for a development server: the short status text and the longer description
 * meant for accessibility. One table drives both, each row filling a fresh server with ports,
 * command, project, agent link and status. The description strings together ports, command and
 * project and ends with the status text, so a change to a status wording shows up in both
 * expectations.
 */
#include "LanternwickKit/System/DevServerText.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// The link shared by the rows that have an agent; the expected texts use its second field, "Claude
// Code", and not the first.
AgentLink claude() { return {"claude", "Claude Code", std::nullopt, false}; }

TEST(DevServerTextTests, StatusTextAndDescriptionFollowTheServer) {
  struct Case {
    std::string name;
    std::vector<std::int64_t> ports;
    std::string command;
    std::optional<ProjectRef> project;
    std::optional<AgentLink> agent;
    DevServer::Status status;
    // The trailing underscore keeps this expected text apart from the status field above, which is
    // the input.
    std::string status_;
    std::string description;
  };
  const ProjectRef shop{"/home/u/shop", "shop", std::nullopt};
  // Has the same name as the project above but a different path and a third field that is set. The
  // description must still say plain "shop" for it.
  const ProjectRef worktree{"/home/u/shop-fix", "shop", "shop"};
  // The agent link changes the wording for running and orphaned servers, while the protected row
  // carries one that must not show. One port gives "Port 3000", two give "Ports 5173, 24678". A
  // command goes in unchanged, even when it holds the commas and full stops that separate the
  // parts.
  const Case cases[] = {
      {"running with an agent",
       {3000},
       "npm run dev",
       shop,
       claude(),
       DevServer::Status::running,
       "Started by Claude Code",
       "Port 3000, npm run dev, shop. Started by Claude Code."},
      {"detached, two ports, no project",
       {5173, 24678},
       "vite",
       std::nullopt,
       std::nullopt,
       DevServer::Status::detached,
       "Left behind: the terminal that started it closed",
       "Ports 5173, 24678, vite, no project. Left behind: the terminal that started it closed."},
      {"orphaned without an agent link",
       {8000},
       "python -m http.server",
       std::nullopt,
       std::nullopt,
       DevServer::Status::orphaned,
       "Left behind: its agent session ended",
       "Port 8000, python -m http.server, no project. Left behind: its agent session ended."},
      {"orphaned with an agent link",
       {8000},
       "rails s",
       shop,
       claude(),
       DevServer::Status::orphaned,
       "Left behind: its Claude Code session ended",
       "Port 8000, rails s, shop. Left behind: its Claude Code session ended."},
      {"running without an agent",
       {12345},
       "node server.js",
       shop,
       std::nullopt,
       DevServer::Status::running,
       "Not started by an agent",
       "Port 12345, node server.js, shop. Not started by an agent."},
      {"protected, agent ignored",
       {5432},
       "postgres",
       std::nullopt,
       claude(),
       DevServer::Status::protected_,
       "On your protected list",
       "Port 5432, postgres, no project. On your protected list."},
      {"worktree project speaks the bare name",
       {3001},
       "next dev",
       worktree,
       claude(),
       DevServer::Status::running,
       "Started by Claude Code",
       "Port 3001, next dev, shop. Started by Claude Code."},
      {"no ports",
       {},
       "bun dev",
       shop,
       std::nullopt,
       DevServer::Status::detached,
       "Left behind: the terminal that started it closed",
       "Ports , bun dev, shop. Left behind: the terminal that started it closed."},
      {"three ports, command verbatim",
       {3000, 3001, 9229},
       "a, b. c",
       shop,
       claude(),
       DevServer::Status::running,
       "Started by Claude Code",
       "Ports 3000, 3001, 9229, a, b. c, shop. Started by Claude Code."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so an empty project or agent can't be left over from the row
    // before.
    DevServer server;
    server.ports = c.ports;
    server.command = c.command;
    server.project = c.project;
    server.agent = c.agent;
    server.status = c.status;
    EXPECT_EQ(statusText(server), c.status_);
    EXPECT_EQ(accessibilityDescription(server), c.description);
  }
}

}  // namespace
}  // namespace lanternwick
