/*
 * Tries the autostart entry, the choice of an editor by URL scheme, and the model and settings
 * screen that use them, against temporary folders. Where a real desktop tool is installed, shell
 * scripts stand in for the started programs: a script writes what it was given to a marker file,
 * and the test waits for that file, so the check covers the way from a written entry to a running
 * process. Where only a decision matters, a recording opener or the harness's fakes take the place
 * of the desktop. Tests that need a missing tool narrow themselves or skip.
 */
#include "Lanternwick/DesignSystem/StudioToggle.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"
#include "Lanternwick/Shell/AutostartFile.hpp"
#include "Lanternwick/Shell/SchemeEditorLauncher.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "LanternwickKit/Platform/Files.hpp"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

// The initializer runs before main, which is how the environment gets registered without a main of
// our own here; gtest owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const offscreenApp =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Missing parent folders are made first because an ofstream creates none. The stream is a
// temporary, closed at the end of its statement, so a process started next sees the whole text.
// Existing content is replaced.
void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The mode is set after the write, since a file made by an ofstream has no execute bit. With the
// "#!/bin/sh" line in front, the kernel can start the file directly, without a shell named by the
// caller.
void writeScript(const std::string& path, const std::string& body) {
  writeText(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// Waits up to 5 s for a file another process writes.
std::optional<std::string> awaitFile(const std::string& path) {
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    auto text = readFile(path);
    // The shell creates the marker by redirection before printf fills it, so a file that is there
    // may still be empty. The scripts end their output with a newline, and only then is the text
    // taken as complete.
    if (text && !text->empty() && text->back() == '\n') return *text;
    QThread::msleep(10);
  }
  // An empty result never equals the expected text, so a timeout fails the caller's comparison
  // without a check of its own.
  return std::nullopt;
}

bool hasProgram(const char* path) { return ::access(path, X_OK) == 0; }

// A program in a folder whose name has spaces, quotes, a dollar sign, a
// backslash and a percent sign: it writes the path it was started as to
// `marker`. (GLib looks for the program before it turns the entry's "%%"
// back into "%", so that one starts through env.)
struct OddProgram {
  // The members below are built from the ones above them, so their order matters: folder gives
  // root, and root gives program and marker. The folder goes last and takes the files with it.
  QTemporaryDir folder;
  std::string root = folder.path().toStdString();
  std::string program = root + "/my \"odd\" $HOME it's 50% a\\b `dir`/record";
  std::string marker = root + "/started";
  // "$0" is the path the kernel hands the shell for the script. The marker lies directly in root,
  // outside the oddly named folder, so the apostrophe in that name can't end the single quotes
  // around it.
  OddProgram() { writeScript(program, "printf '%s\\n' \"$0\" > '" + marker + "'\n"); }
};

TEST(DesktopSeamsTests, LaunchAtLoginWritesAnEntryThatStartsTheProgramAsItIsNamed) {
  OddProgram odd;
  const std::string config = odd.root + "/config";
  AutostartFile autostart(odd.program, config);
  EXPECT_FALSE(autostart.isEnabled());

  // An empty optional means success; otherwise the value is the sentence that says what failed.
  ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
  EXPECT_EQ(autostart.path(), config + "/autostart/lanternwick.desktop");
  EXPECT_TRUE(autostart.isEnabled());
  if (hasProgram("/usr/bin/desktop-file-validate")) {
    QProcess validate;
    // The path goes as one list element, with no shell between, so nothing in it needs quoting.
    validate.start("/usr/bin/desktop-file-validate", {QString::fromStdString(autostart.path())});
    ASSERT_TRUE(validate.waitForFinished(20'000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString()
                                      << validate.readAllStandardError().toStdString();
  } else {
    GTEST_LOG_(INFO) << "desktop-file-validate is not installed; the entry is not validated";
  }
  if (hasProgram("/usr/bin/gio")) {
    // The desktop's own reading of the Exec line starts exactly this program.
    QProcess launch;
    launch.start("/usr/bin/gio", {"launch", QString::fromStdString(autostart.path())});
    // gio may be done before the program it launched has written anything, so the marker is
    // awaited on its own below.
    ASSERT_TRUE(launch.waitForFinished(20'000));
    EXPECT_EQ(awaitFile(odd.marker), odd.program + "\n");
  }

  // A desktop turns an entry off with Hidden=true.
  writeText(autostart.path(), *readFile(autostart.path()) + "Hidden = true\n");
  // The file still exists, and the key was appended with spaces around its equals sign, which the
  // key file format allows. So isEnabled has to read the entry, not just find the file or search
  // it for "Hidden=true".
  EXPECT_FALSE(autostart.isEnabled());

  // Turning off deletes even an entry that already reads as off. The second call finds no file and
  // still succeeds, so callers may repeat it.
  ASSERT_EQ(autostart.setEnabled(false), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(autostart.path()));
  EXPECT_EQ(autostart.setEnabled(false), std::nullopt) << "already off";
}

TEST(DesktopSeamsTests, AReadOnlyAutostartFolderRefusesWithASentence) {
  QTemporaryDir folder;
  const std::string config = folder.path().toStdString() + "/config";
  // The autostart folder is made beforehand so that it can be closed to writing: 0555 lets anyone
  // list and enter it but create nothing. The two folders above get 0755 because QTemporaryDir
  // makes its folder for the owner alone, and another user would be stopped there instead of at
  // autostart.
  std::filesystem::create_directories(config + "/autostart");
  ::chmod(folder.path().toLocal8Bit().constData(), 0755);
  ::chmod(config.c_str(), 0755);
  ::chmod((config + "/autostart").c_str(), 0555);

  // Root writes anywhere: the attempt runs as nobody in a child of its own.
  auto attempt = [&]() -> int {
    // The result becomes a child's exit code, since a gtest failure recorded in a forked child
    // never reaches the parent. 1: the change went through; 2: the sentence lacks the system's
    // reason; 3: it lacks the folder; 4: the entry reads as enabled all the same; 0: as expected.
    AutostartFile autostart("/usr/bin/lanternwick", config);
    auto failure = autostart.setEnabled(true);
    if (!failure) return 1;
    if (failure->find("Permission denied") == std::string::npos) return 2;
    if (failure->find(config + "/autostart") == std::string::npos) return 3;
    return autostart.isEnabled() ? 4 : 0;
  };
  // For an ordinary user the folder's mode already applies, so no child is needed.
  if (::geteuid() != 0) {
    EXPECT_EQ(attempt(), 0);
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group must change first: once the user id is given up, the process may no longer change
    // its group. _exit skips destructors and exit handlers, so the child neither deletes the
    // parent's temporary folder nor prints a test report. 9 stands apart from the attempt's own
    // codes.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
    ::_exit(attempt());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this comes before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DesktopSeamsTests, TheSwitchFollowsTheDesktopWhenAChangeFails) {
  ModelHarness harness(std::nullopt);
  AppModel& model = harness.model();
  model.setLaunchAtLogin(true);
  EXPECT_TRUE(model.storedSettings().launchAtLogin);
  EXPECT_EQ(model.lastError(), std::nullopt);

  // From here on the fake refuses every change with this sentence, which the model puts behind its
  // own opening words.
  harness.autostart().failure = "Could not write /c/autostart/lanternwick.desktop: Permission denied.";
  model.setLaunchAtLogin(false);
  EXPECT_EQ(model.lastError(),
            "Couldn't change Launch at Login: Could not write /c/autostart/lanternwick.desktop: Permission denied.");
  EXPECT_TRUE(model.storedSettings().launchAtLogin) << "the entry is still there";
  // The entry disappears behind the model's back while changes are still refused. The stored
  // setting was true and true is asked for again, yet false must be stored, because the model
  // takes what the desktop reports and not what was requested.
  harness.autostart().enabled = false;
  model.setLaunchAtLogin(true);
  EXPECT_FALSE(model.storedSettings().launchAtLogin);
  // A second store over the same defaults shows that the value was saved and not just held in the
  // model.
  EXPECT_EQ(SettingsStore(harness.defaults()).load()->launchAtLogin, false);
}

// Keeps the URLs in place of opening them. The test compares the whole list, so a second URL for
// one request would fail it too.
class RecordingOpener final : public URLOpener {
 public:
  std::vector<std::string> opened;
  void open(const std::string& url) override { opened.push_back(url); }
};

TEST(DesktopSeamsTests, TheFirstEditorWithAHandlerGetsTheLine) {
  struct Case {
    std::string name;
    std::set<std::string> schemes;
    std::string url;
  };
  // With no handler the result is a file URL, which has no place for the line number. With all
  // three registered Cursor wins, whatever the order of the set. The editor URLs have "file" where
  // a host would stand, followed by the encoded path and ":12".
  const std::vector<Case> cases = {
      {"none: the file's default application", {}, "file:///p/a%20b.json"},
      {"VS Code only", {"vscode"}, "vscode://file/p/a%20b.json:12"},
      {"Cursor first", {"zed", "vscode", "cursor"}, "cursor://file/p/a%20b.json:12"},
      {"Zed only", {"zed"}, "zed://file/p/a%20b.json:12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opener = std::make_shared<RecordingOpener>();
    // "x-scheme-handler/" is 17 characters long, so substr(17) leaves the bare scheme, for example
    // "vscode". The prefix is checked first because substr throws when a string is shorter than
    // the offset.
    SchemeEditorLauncher launcher(opener, [&](const std::string& type) {
      return type.starts_with("x-scheme-handler/") && c.schemes.contains(type.substr(17));
    });
    launcher.open("/p/a b.json", 12);
    EXPECT_EQ(opener->opened, std::vector<std::string>{c.url});
  }
  // Each byte is encoded by itself: the two UTF-8 bytes of the accented letter give %C3%A9. A bare
  // # or ? would end the path and a bare % would read as an escape, so they become %23, %3F and
  // %25, while slashes and the dot stay.
  EXPECT_EQ(SchemeEditorLauncher::percentEncodedPath("/p/caf\xC3\xA9 #1?%.json"), "/p/caf%C3%A9%20%231%3F%25.json");

  // The model hands the path and line to its editor.
  ModelHarness harness(std::nullopt);
  harness.model().configActions().openInEditor("/p/a b.json", 12);
  EXPECT_EQ(harness.editor().opened, (std::vector<std::pair<std::string, int>>{{"/p/a b.json", 12}}));
}

TEST(DesktopSeamsTests, HandlersComeFromTheMIMEAssociations) {
  QTemporaryDir folder;
  const std::string root = folder.path().toStdString();
  const SchemeEditorLauncher::Folders folders{{root + "/config"}, {root + "/data"}};
  const std::string applications = root + "/data/applications";
  writeText(
      applications + "/code.desktop",
      "[Desktop Entry]\nType=Application\nName=Code\nExec=code %U\nMimeType=text/plain;x-scheme-handler/vscode;\n");
  // Hidden=true means the entry counts as deleted, so its MimeType line must register nothing.
  writeText(applications + "/gone-editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\nMimeType=x-scheme-handler/zed;\n");
  // The default for cursor names an entry that isn't in the applications folder. The added
  // association gives code.desktop a type its own MimeType line doesn't list.
  writeText(root + "/config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/cursor=not-installed.desktop\n"
            "[Added Associations]\nx-scheme-handler/editor=code.desktop;\n");
  struct Case {
    std::string type;
    bool registered;
  };
  // The last type only begins like the registered vscode one, so it fails unless types are
  // compared whole.
  const std::vector<Case> cases = {
      {"x-scheme-handler/vscode", true},   // the entry lists it
      {"x-scheme-handler/zed", false},     // only a hidden entry lists it
      {"x-scheme-handler/cursor", false},  // the default names nothing installed
      {"x-scheme-handler/editor", true},   // an added association
      {"x-scheme-handler/vscode-insiders", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(SchemeEditorLauncher::hasRegisteredHandler(c.type, folders), c.registered);
  }
}

// Opens a URL as the desktop does, with `gio open` in the given XDG folders.
class GioOpener final : public URLOpener {
 public:
  explicit GioOpener(QProcessEnvironment environment) : environment_(std::move(environment)) {}
  // Waits for gio because destroying a running QProcess kills it. The application that gio starts
  // may still be at work on return, so callers await its marker.
  void open(const std::string& url) override {
    QProcess gio;
    gio.setProcessEnvironment(environment_);
    gio.start("/usr/bin/gio", {"open", QString::fromStdString(url)});
    gio.waitForFinished(20'000);
  }

 private:
  QProcessEnvironment environment_;
};

TEST(DesktopSeamsTests, ARegisteredHandlerReceivesTheEditorURLAndTheDefaultApplicationTheFile) {
  if (!hasProgram("/usr/bin/gio")) GTEST_SKIP() << "gio is not installed";
  QTemporaryDir folder;
  const std::string root = folder.path().toStdString();
  const std::string config = root + "/config", data = root + "/data";
  const std::string editorMarker = root + "/editor-got", defaultMarker = root + "/default-got";
  // Both scripts record their first argument. The editor's entry asks for a URL with %u and the
  // viewer's for a local path with %f, which is why the markers below hold different forms.
  writeScript(root + "/bin/editor", "printf '%s\\n' \"$1\" > '" + editorMarker + "'\n");
  writeScript(root + "/bin/viewer", "printf '%s\\n' \"$1\" > '" + defaultMarker + "'\n");
  writeText(data + "/applications/stub-editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Stub editor\nExec=" + root +
                "/bin/editor %u\nMimeType=x-scheme-handler/vscode;\n");
  writeText(data + "/applications/stub-viewer.desktop", "[Desktop Entry]\nType=Application\nName=Stub viewer\nExec=" +
                                                            root + "/bin/viewer %f\nMimeType=application/json;\n");
  writeText(config + "/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/vscode=stub-editor.desktop\n"
            "application/json=stub-viewer.desktop\n");
  const std::string file = root + "/p/a b.json";
  writeText(file, "{}\n");

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
  environment.insert("XDG_DATA_HOME", QString::fromStdString(data));
  // This folder is never made, so the machine's own configured associations can't decide which
  // application opens.
  environment.insert("XDG_CONFIG_DIRS", QString::fromStdString(root + "/no-config"));
  environment.insert("XDG_DATA_DIRS", "/usr/share");  // the MIME database only
  auto opener = std::make_shared<GioOpener>(environment);
  // The launcher's lookup must read the same two folders as gio does through the environment;
  // otherwise it could pick a scheme that gio can't open.
  const SchemeEditorLauncher::Folders folders{{config}, {data}};
  auto hasHandler = [&](const std::string& type) {
    return SchemeEditorLauncher::hasRegisteredHandler(type, folders);
  };

  SchemeEditorLauncher(opener, hasHandler).open(file, 12);
  EXPECT_EQ(awaitFile(editorMarker), "vscode://file" + SchemeEditorLauncher::percentEncodedPath(file) + ":12\n");
  EXPECT_NE(SchemeEditorLauncher::percentEncodedPath(file).find("/p/a%20b.json"), std::string::npos);

  // Without the editor, the file goes to its default application.
  std::filesystem::remove(data + "/applications/stub-editor.desktop");
  // mimeapps.list still names the removed entry as the default, so the lookup has to notice that
  // the entry itself is gone. The launcher then opens a file URL, and the viewer receives it as a
  // plain path, with the space no longer encoded.
  SchemeEditorLauncher(opener, hasHandler).open(file, 12);
  EXPECT_EQ(awaitFile(defaultMarker), file + "\n");
}

TEST(DesktopSeamsTests, TheSettingsScreenSaysWhyARefusedLaunchAtLoginReadsOff) {
  QTemporaryDir config;
  // The autostart folder can't be made: a file holds its name.
  QFile blocker(config.path() + "/autostart");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The real autostart file replaces the harness's fake, so the refusal comes from the file
  // system.
  ModelHarness harness(ModelHarness::Options{
      .pack = RulePack{},
      .realAutostart = std::make_shared<AutostartFile>("/usr/bin/lanternwick", config.path().toStdString())});
  SettingsScreen screen(harness.model());
  auto* toggle = screen.findChild<StudioToggle*>("launchAtLogin");
  ASSERT_NE(toggle, nullptr);
  // The click turns the switch on before the model has tried the change. After the refusal the
  // switch must go back by itself, in step with the stored setting.
  toggle->click();
  ASSERT_TRUE(harness.model().lastError().has_value());
  EXPECT_TRUE(harness.model().lastError()->starts_with("Couldn't change Launch at Login: "))
      << *harness.model().lastError();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(harness.model().storedSettings().launchAtLogin);
}

}  // namespace
}  // namespace lanternwick
