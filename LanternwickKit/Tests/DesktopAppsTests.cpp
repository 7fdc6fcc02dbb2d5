/*
 * Checks how a program's path leads to an icon from desktop entries, and which folders such
 * entries are looked for in. The first test lays out user and system folders in a temporary root,
 * reads them once and asks the result about many paths, where sandboxed apps are found by the id
 * in their path. The second changes the XDG variables of the whole process and puts them back at
 * its end.
 */
#include "LanternwickKit/System/DesktopApps.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

// Leaves the file without an execute bit, so programs need a chmod afterwards.
void write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

TEST(DesktopAppsTests, IconsFromDesktopEntriesAndSandboxes) {
  TemporaryFolder root;
  // The paths below all start from the root, so nothing is written if the folder couldn't be made.
  ASSERT_FALSE(root.path().empty());
  const std::string user = root / "user/applications", system = root / "system/applications";
  const std::string program = root / "bin/editor", link = root / "bin/ed", onPath = root / "bin/viewer";
  write(program, "#!/bin/sh\n");
  write(onPath, "#!/bin/sh\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(onPath.c_str(), 0755), 0);
  // A link to the program reaches the same entry through its real path.
  ASSERT_EQ(::symlink(program.c_str(), link.c_str()), 0);
  // The program stands behind env, an assignment and quotes, and is followed by arguments; reading
  // has to get past these to the path. The system entry below has the same file name and program,
  // so only the order of the folders decides between the icons.
  write(user + "/org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=env A=1 \"" +
                                                  program + "\" --new %F\nIcon=editor-user\n");
  write(system + "/org.example.Editor.desktop", "[Desktop Entry]\nExec=" + program + "\nIcon=editor-system\n");
  // TryExec names the program here although Exec differs, and as a bare name it goes through the
  // lookup function.
  write(system + "/viewer.desktop", "[Desktop Entry]\nTryExec=viewer\nExec=something-else\nIcon=/icons/viewer.png\n");
  // Exec starts flatpak, which is the same for each such app, so the app's id has to lead to this
  // icon.
  write(system + "/org.example.Flat.desktop",
        "[Desktop Entry]\nName=Flat\nExec=/usr/bin/flatpak run org.example.Flat\nIcon=flat-icon\n");
  write(system + "/other.desktop", "[Desktop Entry]\nName=Other\nExec=sh\n[Desktop Action x]\nIcon=other\n");
  write(system + "/not-an-entry.txt", "[Desktop Entry]\nExec=" + program + "\nIcon=wrong\n");
  // A relative program names nothing, even read where it would name one.
  const std::string relative = root / "bin/tool";
  write(relative, "#!/bin/sh\n");
  ASSERT_EQ(::chmod(relative.c_str(), 0755), 0);
  write(user + "/tool.desktop", "[Desktop Entry]\nName=Tool\nExec=bin/tool\nIcon=tool-icon\n");
  const std::string before = std::filesystem::current_path().string();
  // The working folder belongs to the whole process, so it is changed for the read alone and put
  // back before the checks.
  ASSERT_EQ(::chdir(root.path().c_str()), 0);
  // Earlier folders win, and one that doesn't exist is passed over. The lookup knows only the
  // root's bin folder, so programs installed on the machine don't affect the outcome.
  const DesktopApps apps =
      DesktopApps::read({user, system, root / "missing"}, [&](std::string_view command) -> std::optional<std::string> {
        const std::string candidate = root / "bin/" + std::string(command);
        return SystemFacts::isExecutableFile(candidate) ? std::optional(candidate) : std::nullopt;
      });
  ASSERT_EQ(::chdir(before.c_str()), 0);

  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> icon;
  };
  // In a Flatpak path the id is the part after "flatpak/app/". With no entry for it, the id itself
  // serves as the icon's name.
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"node has no entry", "/usr/bin/node", std::nullopt},
      {"the entry's program: the user's entry wins", program, "editor-user"},
      {"a link to it", link, "editor-user"},
      {"TryExec looked up as a command, an icon file", onPath, "/icons/viewer.png"},
      {"a Flatpak app", "/var/lib/flatpak/app/org.example.Flat/x86_64/stable/abc/files/bin/flat", "flat-icon"},
      {"a user Flatpak app", "/home/u/.local/share/flatpak/app/org.example.Flat/current/active/files/bin/f",
       "flat-icon"},
      {"a Flatpak app with no entry: its id", "/var/lib/flatpak/app/org.example.None/x86_64/stable/abc/files/bin/n",
       "org.example.None"},
      {"an action's icon is not the entry's", "/bin/sh", std::nullopt},
      {"a relative Exec is no program", relative, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apps.iconFor(c.path), c.icon);
  }

  // The part after /snap/ is the app, but /snap/bin holds the launchers of all snaps and so names
  // none.
  EXPECT_EQ(sandboxedAppID("/snap/firefox/123/usr/lib/firefox/firefox"), "firefox");
  EXPECT_EQ(sandboxedAppID("/snap/bin/firefox"), std::nullopt);
  EXPECT_EQ(sandboxedAppID("/usr/bin/node"), std::nullopt);
}

TEST(DesktopAppsTests, ApplicationFoldersFollowTheDataFolders) {
  TemporaryFolder home;
  const char* savedHome = std::getenv("XDG_DATA_HOME");
  const char* savedDirs = std::getenv("XDG_DATA_DIRS");
  // Copied before the first setenv, which may invalidate what getenv returned. The pointers are
  // used later only to tell whether a variable was set.
  const std::string oldHome = savedHome ? savedHome : "", oldDirs = savedDirs ? savedDirs : "";
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", "/opt/share/:relative:/usr/share:/opt/share", 1);
  // The user's folder comes first. "/opt/share/" and "/opt/share" count as one folder at the
  // earlier place, and the relative entry is dropped. EXPECT, unlike ASSERT, goes on after a
  // failure, so the variables are still restored.
  EXPECT_EQ(applicationFolders(), (std::vector<std::string>{home / "data/applications", "/opt/share/applications",
                                                            "/usr/share/applications"}));
  ::unsetenv("XDG_DATA_DIRS");
  // Without the variable, the XDG standard's two default folders apply.
  EXPECT_EQ(applicationFolders(), (std::vector<std::string>{home / "data/applications", "/usr/local/share/applications",
                                                            "/usr/share/applications"}));
  // A variable that wasn't set is removed again, since an empty value isn't the same as none.
  savedHome ? (void)::setenv("XDG_DATA_HOME", oldHome.c_str(), 1) : (void)::unsetenv("XDG_DATA_HOME");
  savedDirs ? (void)::setenv("XDG_DATA_DIRS", oldDirs.c_str(), 1) : (void)::unsetenv("XDG_DATA_DIRS");
}

}  // namespace
}  // namespace lanternwick
