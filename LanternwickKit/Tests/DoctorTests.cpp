#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

void writeFile(const std::string& path, std::string_view contents, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void git(const std::string& folder, const Strings& arguments) {
  Strings all = {"-C", folder, "-c", "user.name=Test", "-c", "user.email=test@example.com"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto output = ProcessRunner::run("/usr/bin/git", all, std::nullopt, std::nullopt, 20);
  ASSERT_TRUE(output);
  ASSERT_EQ(output->status, 0) << output->standardError;
}

// A home folder of its own, with no login shell to ask and a PATH that
// holds nothing of the machine's but the fixed tool folders.
class Machine {
 public:
  Machine() : shell_("SHELL", "/nonexistent/shell"), path_("PATH", home_ / "no-bin") {}
  const std::string& path() const { return home_.path(); }
  std::string operator/(const std::string& name) const { return home_ / name; }

  Doctor doctor(Doctor::Options options = {}) const {
    options.home = path() + "/";
    return Doctor(builtInPack(), std::move(options));
  }

 private:
  TemporaryHome home_;
  ScopedVariable shell_;
  ScopedVariable path_;
};

Strings pathsOf(const std::vector<DiscoveredFile>& files) {
  Strings paths;
  for (const DiscoveredFile& file : files) paths.push_back(file.path);
  return paths;
}

bool hasFinding(const DoctorReport& report, std::string_view ruleID, const std::string& path) {
  return std::any_of(report.findings.begin(), report.findings.end(),
                     [&](const Finding& finding) { return finding.ruleID == ruleID && finding.path == path; });
}

TEST(DoctorRun, ChecksFourToolsAndTwoProjects) {
  Machine home;
  const std::string shop = home / "code/shop";
  const std::string blog = home / "code/blog";
  writeFile(home / ".local/bin/claude", "#!/bin/sh\necho '2.1.3 (Claude Code)'\n", 0755);
  writeFile(home / ".local/bin/codex", "#!/bin/sh\necho 'codex-cli 0.40.0'\n", 0755);

  writeFile(
      home / ".claude.json",
      R"({
  "mcpServers": {
    "github": {"command": "docker", "args": ["run", "-e",
      "GITHUB_PERSONAL_ACCESS_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789", "ghcr.io/github/github-mcp-server"]}
  },
  "projects": {")" +
          shop +
          R"(": {"mcpServers": {"shop-db": {"command": "npx", "args": ["-y", "db-mcp", "--password", "hunter2"]}}}}
})");
  writeFile(home / ".claude/settings.json",
            R"({"hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": ")" +
                home / ".claude/guard.sh" + R"("}]}]}})");
  writeFile(home / ".claude/guard.sh", "#!/bin/sh\n", 0755);
  writeFile(home / ".claude/CLAUDE.md", "Be brief.\n");
  writeFile(home / ".claude/skills/review/SKILL.md", "---\nname: review\ndescription: Reviews a diff\n---\n");
  writeFile(home / ".claude/agents/reviewer.md", "---\nname: reviewer\ndescription: Reads code\n---\n");
  writeFile(home / ".codex/config.toml", "[mcp_servers.docs]\nurl = \"https://docs.test/mcp?api_key=k3y&v=2\"\n");
  writeFile(home / ".codex/AGENTS.md", "One.\nTwo.\n");
  writeFile(home / ".cursor/mcp.json", R"({"mcpServers": {
    "linear": {"url": "https://mcp.linear.test/sse", "headers": {"Authorization": "Bearer lin_abc"}},
    "search": {"command": "search-mcp", "args": ["--token", "s3cr3t-value"]}}})");
  writeFile(home / ".gemini/settings.json",
            R"({"mcpServers": {"remote": {"httpUrl": "https://g.test/mcp?token=gtok&page=1"}}})");

  // The shop commits a key and leaves its local settings open to a commit.
  writeFile(shop + "/.mcp.json", R"({"mcpServers": {"stripe": {"command": "npx", "args": ["-y", "stripe-mcp",
    "--api-key=rk_live_abcdef", "sk-proj-abcdefghijklmnopqrstuvwxyz0123456789AB"]}}})");
  writeFile(shop + "/.claude/settings.local.json", "{}");
  writeFile(shop + "/AGENTS.md", "Use pnpm.\n");
  writeFile(shop + "/CLAUDE.md", "@AGENTS.md\n");
  git(shop, {"init", "-q"});
  git(shop, {"add", ".mcp.json", "AGENTS.md"});
  git(shop, {"commit", "-q", "-m", "start"});
  ASSERT_EQ(::mkfifo((shop + "/CLAUDE.local.md").c_str(), 0644), 0);

  // The blog ignores its local settings, ships a link to an endless device,
  // a broken file, a file over the limit, one exactly at it, and one that
  // isn't UTF-8.
  const std::uint64_t limit = 64 * 1024;
  writeFile(blog + "/.gitignore", ".claude/settings.local.json\n");
  writeFile(blog + "/.claude/settings.local.json", "{}");
  writeFile(blog + "/.gemini/settings.json", "{ broken");
  writeFile(blog + "/GEMINI.md", std::string(limit + 1, 'x'));
  std::string atLimit;
  while (atLimit.size() < limit) atLimit += "x\n";
  writeFile(blog + "/AGENTS.md", atLimit);
  writeFile(blog + "/CLAUDE.md", "caf\xe9\n");
  git(blog, {"init", "-q"});
  fs::create_symlink("/dev/zero", blog + "/.mcp.json");

  const Doctor doctor = home.doctor({.maxFileSize = limit});
  auto started = std::chrono::system_clock::now();
  DoctorReport report = doctor.run({"~/code"}, true, false);

  EXPECT_TRUE(report.versionsProbed) << "asked, whatever the commands answered";
  EXPECT_EQ(report.projects, (Strings{blog, shop}));
  EXPECT_EQ(pathsOf(report.files), (Strings{home / ".claude.json",
                                            home / ".claude/CLAUDE.md",
                                            home / ".claude/agents/reviewer.md",
                                            home / ".claude/settings.json",
                                            home / ".claude/skills/review/SKILL.md",
                                            home / ".codex/AGENTS.md",
                                            home / ".codex/config.toml",
                                            home / ".cursor/mcp.json",
                                            home / ".gemini/settings.json",
                                            blog + "/.claude/settings.local.json",
                                            blog + "/.gemini/settings.json",
                                            blog + "/.mcp.json",
                                            blog + "/AGENTS.md",
                                            blog + "/CLAUDE.md",
                                            blog + "/GEMINI.md",
                                            shop + "/.claude/settings.local.json",
                                            shop + "/.mcp.json",
                                            shop + "/AGENTS.md",
                                            shop + "/CLAUDE.local.md",
                                            shop + "/CLAUDE.md"}));
  EXPECT_EQ(report.unreadable,
            (Strings{blog + "/.mcp.json", blog + "/CLAUDE.md", blog + "/GEMINI.md", shop + "/CLAUDE.local.md"}));
  EXPECT_EQ(report.unreadableReasons,
            (std::map<std::string, std::string>{
                {blog + "/.mcp.json", "Could not read " + blog + "/.mcp.json: Not a regular file."},
                {blog + "/CLAUDE.md", "Could not read " + blog + "/CLAUDE.md: It isn't valid UTF-8 text."},
                {blog + "/GEMINI.md", "Could not read " + blog + "/GEMINI.md: The file is larger than 65536 bytes."},
                {shop + "/CLAUDE.local.md", "Could not read " + shop + "/CLAUDE.local.md: Not a regular file."},
            }));

  EXPECT_EQ(report.toolVersions, (std::map<std::string, SemVer>{{"claude-code", *SemVer::parse("2.1.3")},
                                                                {"codex", *SemVer::parse("0.40.0")}}));
  EXPECT_EQ(report.installedTools, (Strings{"claude-code", "codex", "cursor", "gemini-cli"}));
  EXPECT_EQ(report.packVersion, builtInPack().version);
  EXPECT_GE(report.finishedAt, started);

  EXPECT_TRUE(hasFinding(report, "secret-in-tracked-config", shop + "/.mcp.json"));
  EXPECT_TRUE(hasFinding(report, "claude-settings-local-not-ignored", shop + "/.claude/settings.local.json"));
  EXPECT_FALSE(hasFinding(report, "claude-settings-local-not-ignored", blog + "/.claude/settings.local.json"));
  EXPECT_TRUE(hasFinding(report, "gemini-settings-unreadable", blog + "/.gemini/settings.json"));
  EXPECT_TRUE(hasFinding(report, "codex-agents-md-over-limit", blog + "/AGENTS.md"));
  for (const Finding& finding : report.findings) {
    EXPECT_EQ(std::count(report.unreadable.begin(), report.unreadable.end(), finding.path), 0) << finding.path;
  }
  std::size_t errors = report.count(Severity::error), warnings = report.count(Severity::warning);
  EXPECT_GE(errors, 2u);
  EXPECT_EQ(errors + warnings + report.count(Severity::info), report.findings.size());

  struct Server {
    std::string name, tool, target;
    std::optional<std::string> project;
    bool operator==(const Server&) const = default;
  };
  std::vector<Server> servers;
  for (const auto& server : report.inventory.mcpServers) {
    servers.push_back({server.name, server.tool, server.target, server.project});
  }
  EXPECT_EQ(servers,
            (std::vector<Server>{
                {"docs", "codex", "https://docs.test/mcp?api_key=%E2%80%A6&v=2", std::nullopt},
                {"github", "claude-code",
                 "docker run -e GITHUB_PERSONAL_ACCESS_TOKEN=… ghcr.io/github/github-mcp-server", std::nullopt},
                {"linear", "cursor", "https://mcp.linear.test/sse", std::nullopt},
                {"remote", "gemini-cli", "https://g.test/mcp?token=%E2%80%A6&page=1", std::nullopt},
                {"search", "cursor", "search-mcp --token …", std::nullopt},
                {"shop-db", "claude-code", "npx -y db-mcp --password …", shop},
                {"stripe", "claude-code", "npx -y stripe-mcp --api-key=… sk-p…", shop},
            }));
  for (const std::string secret : {"ghp_abc", "hunter2", "k3y", "s3cr3t", "gtok", "rk_live", "sk-proj"}) {
    for (const Server& server : servers) EXPECT_EQ(server.target.find(secret), std::string::npos) << server.target;
  }
  ASSERT_EQ(report.inventory.hooks.size(), 1u);
  EXPECT_EQ(report.inventory.hooks[0].command, home / ".claude/guard.sh");
  ASSERT_EQ(report.inventory.skills.size(), 1u);
  EXPECT_EQ(report.inventory.skills[0].detail, "Reviews a diff");
  ASSERT_EQ(report.inventory.subagents.size(), 1u);
  Strings instructions;
  for (const auto& item : report.inventory.instructions) instructions.push_back(item.name + " " + item.detail);
  EXPECT_EQ(instructions, (Strings{"~/AGENTS.md 2 lines", "~/CLAUDE.md 1 line", "blog/AGENTS.md 32768 lines",
                                   "shop/AGENTS.md 1 line", "shop/CLAUDE.md 1 line"}));
}

TEST(DoctorRun, WithoutWatchedFoldersOrProbesOnlyGlobalFilesAndPresence) {
  Machine home;
  writeFile(home / ".local/bin/claude", "#!/bin/sh\necho 9.9.9\n", 0755);
  fs::create_directories(home / ".codex/config.toml");  // a folder where a file belongs
  writeFile(home / ".cursor/mcp.json", "{}");
  fs::create_directories(home / "code/project/.git");
  writeFile(home / "code/project/AGENTS.md", "x\n");

  DoctorReport report = home.doctor().run({}, false, false);
  EXPECT_TRUE(report.projects.empty());
  EXPECT_EQ(pathsOf(report.files), (Strings{home / ".codex/config.toml", home / ".cursor/mcp.json"}));
  EXPECT_EQ(report.unreadable, (Strings{home / ".codex/config.toml"}));
  EXPECT_EQ(report.unreadableReasons.at(home / ".codex/config.toml"),
            "Could not read " + home / ".codex/config.toml" + ": Is a directory.");
  EXPECT_TRUE(report.toolVersions.empty());
  EXPECT_FALSE(report.versionsProbed);
  // Claude's command is on the PATH, Codex's folder exists, and so does Cursor's.
  EXPECT_EQ(report.installedTools, (Strings{"claude-code", "codex", "cursor"}));
  EXPECT_EQ(report.count(Severity::error), 0u);
}

TEST(DoctorRun, ChecksLargeFilesLikeTheOthers) {
  // Files of a megabyte or more are read apart from the rest, on the
  // checking thread: they are found, checked and refused all the same.
  Machine home;
  std::string history =
      R"({"mcpServers": {"big": {"command": "no-such-tool-anywhere"}}, "projects": {"p": {"history": [)";
  while (history.size() < (std::size_t{3} << 19)) history += R"({"display": "fix the flaky test"}, )";
  writeFile(home / ".claude.json", history + R"({"display": "last"}]}}})");
  writeFile(home / ".cursor/mcp.json", std::string(Doctor::largeFileBytes, ' ') + "\xFF{}");
  writeFile(home / ".gemini/settings.json", R"({"mcpServers": {"small": {"command": "no-such-tool-either"}}})");

  DoctorReport report = home.doctor().run({}, false, false);
  EXPECT_EQ(pathsOf(report.files),
            (Strings{home / ".claude.json", home / ".cursor/mcp.json", home / ".gemini/settings.json"}));
  EXPECT_EQ(report.unreadable, (Strings{home / ".cursor/mcp.json"}));
  EXPECT_TRUE(hasFinding(report, "mcp-command-not-found", home / ".claude.json"));
  EXPECT_TRUE(hasFinding(report, "mcp-command-not-found", home / ".gemini/settings.json"));
}

TEST(DoctorCheckRepository, AsksTheMachineOnlyAboutTheRepository) {
  Machine home;
  const std::string repo = home / "code/app";
  writeFile(repo + "/.mcp.json", R"({"mcpServers": {"x": {"command": "no-such-tool-anywhere"}}})");
  writeFile(repo + "/.claude/settings.json", R"({"hooks": {"Stop": [{"hooks": [
    {"type": "command", "command": "/nonexistent/outside.sh"},
    {"type": "command", "command": ")" + repo + R"(/hooks/missing.sh"}]}]}})");
  writeFile(home / ".claude/settings.json", "{ broken");
  git(repo, {"init", "-q"});

  Doctor doctor = home.doctor();
  DoctorReport machine = doctor.run({"~/code"}, false, false);
  EXPECT_TRUE(hasFinding(machine, "claude-json-unreadable", home / ".claude/settings.json"));
  EXPECT_TRUE(hasFinding(machine, "mcp-command-not-found", repo + "/.mcp.json"));
  std::size_t hookFindings = std::count_if(machine.findings.begin(), machine.findings.end(),
                                           [](const Finding& f) { return f.ruleID == "claude-hook-command-missing"; });
  EXPECT_EQ(hookFindings, 2u);

  DoctorReport alone = doctor.checkRepository("~/code/./app/");
  EXPECT_EQ(alone.projects, (Strings{repo}));
  EXPECT_EQ(pathsOf(alone.files), (Strings{repo + "/.claude/settings.json", repo + "/.mcp.json"}));
  Strings rules;
  for (const Finding& finding : alone.findings) rules.push_back(finding.ruleID + " " + finding.message);
  ASSERT_EQ(alone.findings.size(), 1u) << ::testing::PrintToString(rules);
  EXPECT_EQ(alone.findings[0].ruleID, "claude-hook-command-missing");
  EXPECT_NE(alone.findings[0].message.find("missing.sh"), std::string::npos);
}

}  // namespace
}  // namespace lanternwick
