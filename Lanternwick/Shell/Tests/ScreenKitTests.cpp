// The screen kit end to end: the program draws a window from a demo state
// under a virtual display and saves it; a bad request ends with 2, a bad
// fixture with 1, and nothing of the machine is touched.

#include "Lanternwick/Shell/AppWindows.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <set>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

const QString demoFolder = QStringLiteral(LW_SOURCE_DIR "/Lanternwick/Demo");

struct Ending {
  int status = -1;
  QString errors;
};

class ScreenKitTests : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef LW_DEMO
    GTEST_SKIP() << "the program was built without the screen kit (LW_DEMO)";
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
      GTEST_SKIP() << "xvfb-run isn't installed, so no window can be drawn";
  }

  enum class Display { virtualX, offscreen };

  // The program with `arguments` under its own virtual display (or none,
  // drawing off screen) and home.
  Ending run(const QStringList& arguments, Display display = Display::virtualX) {
    QProcess program;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    const QString home = folder_.path() + "/home";
    for (const QString& name : {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                                QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME")})
      variables.insert(name, home);
    variables.insert("QT_QPA_PLATFORM", display == Display::virtualX ? "xcb" : "offscreen");
    variables.insert("ASAN_OPTIONS", "detect_leaks=0");
    variables.remove("DBUS_SESSION_BUS_ADDRESS");
    program.setProcessEnvironment(variables);
    if (display == Display::virtualX) {
      program.start(QStringLiteral("xvfb-run"),
                    QStringList{"-a", "-s", "-screen 0 1920x1200x24", LW_APP_PROGRAM} + arguments);
    } else {
      program.start(QStringLiteral(LW_APP_PROGRAM), arguments);
    }
    if (!program.waitForFinished(120'000)) program.kill();
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardError())};
  }

  // The arguments of the first line of screens.txt for the app.
  static QStringList firstScreen() {
    QFile file(demoFolder + "/screens.txt");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QTextStream lines(&file);
    while (!lines.atEnd()) {
      const QStringList words = lines.readLine().split(u' ', Qt::SkipEmptyParts);
      if (words.size() > 2 && !words[0].startsWith(u'#') && words[1] == QLatin1String("lanternwick")) {
        QStringList arguments = words.mid(2);
        for (QString& argument : arguments)
          if (argument.startsWith(QLatin1String("Lanternwick/Demo/")))
            argument = demoFolder + argument.mid(int(std::strlen("Lanternwick/Demo")));
        return arguments;
      }
    }
    return {};
  }

  QString out(const QString& name) const { return folder_.path() + "/" + name; }

  QTemporaryDir folder_;
};

std::set<QRgb> colours(const QImage& image) {
  std::set<QRgb> found;
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) found.insert(image.pixel(x, y));
  return found;
}

TEST_F(ScreenKitTests, GrabsTheWindowInEachAppearance) {
  const QStringList screen = firstScreen();
  ASSERT_FALSE(screen.isEmpty());
  QImage pictures[2];
  const char* appearances[] = {"light", "dark"};
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(appearances[index]);
    const QString path = out(QStringLiteral("screen-%1.png").arg(appearances[index]));
    const Ending result = run(screen + QStringList{"--appearance", appearances[index], "--grab", path});
    ASSERT_EQ(result.status, 0) << result.errors.toStdString();
    ASSERT_TRUE(pictures[index].load(path));
    EXPECT_EQ(pictures[index].size(), MainWindowHost::defaultSize);
    EXPECT_GT(colours(pictures[index]).size(), 8u);
    // The sidebar's brand shows the app's icon beside the wordmark, as the
    // app does, not the bare sidebar.
    EXPECT_GT(colours(pictures[index].copy(QRect(20, 46, 32, 32))).size(), 3u);
  }
  EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(ScreenKitTests, RefusesWhatItDoesNotKnow) {
  QFile broken(out("broken.json"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(R"({"servers": [{"ports": [3000]}]})");
  broken.close();
  QFile unknown(out("unknown.json"));
  ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
  unknown.write(R"({"serverz": []})");
  unknown.close();
  const QString state = demoFolder + "/demo.json";
  struct Case {
    const char* name;
    QStringList arguments;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"unknown section", {"--demo-state", state, "--section", "nowhere"}, 2, "no section"},
      {"unknown tab", {"--demo-state", state, "--section", "ports", "--tab", "nowhere"}, 2, "no tab"},
      {"unknown key", {"--demo-state", state, "--section", "ports", "--state", "nothing=1"}, 2, "no state key"},
      {"unknown option", {"--demo-state", state, "--colour", "red"}, 2, "isn't known"},
      {"bad time", {"--demo-state", state, "--now", "yesterday"}, 2, "ISO 8601"},
      {"unknown size", {"--demo-state", state, "--size", "huge"}, 2, "default or minimum"},
      {"missing file", {"--demo-state", out("none.json")}, 1, "can't be read"},
      {"bad record", {"--demo-state", out("broken.json")}, 1, "servers[0]"},
      {"unknown field", {"--demo-state", out("unknown.json")}, 1, "unknown key \"serverz\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refusals come before any picture: no display is needed, and none of
    // xvfb-run's own failures (its clean-up races others' displays under a
    // busy test run) can pass for the program's status.
    const Ending result = run(c.arguments + QStringList{"--grab", out("never.png")}, Display::offscreen);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.says))) << result.errors.toStdString();
  }
  EXPECT_FALSE(QFile::exists(out("never.png")));
}

}  // namespace
}  // namespace lanternwick
