// The model's real ways out to the desktop, in a temporary folder: the
// widget's snapshot file and the autostart entry.

#include "Lanternwick/Model/Status/AppGroupWidgetWriter.hpp"
#include "Lanternwick/Shell/AutostartFile.hpp"
#include "Lanternwick/Shell/DesktopServices.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// A file that can't be opened gives an empty array, like an empty file, so a comparison with
// expected text fails without a separate check.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DesktopServicesTests, TheWidgetSnapshotIsWrittenIntoItsFolderPrivately) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/Lanternwick/widget.json";
  AppGroupWidgetWriter writer("Lanternwick", folder.path().toStdString(), [](auto, auto) {});
  EXPECT_EQ(writer.write(R"({"count":1})"), std::nullopt);
  EXPECT_EQ(contents(path), R"({"count":1})");
  // The mask leaves just the read bits of group and others; zero means that neither may read the
  // snapshot.
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  QFile::remove(path);
  // The link points at a file that doesn't exist. Writing through it would create that file, so
  // its absence below shows the link wasn't followed.
  ASSERT_TRUE(QFile::link(folder.path() + "/elsewhere.json", path));
  EXPECT_NE(writer.write("{}"), std::nullopt) << "a link planted in its place is refused";
  EXPECT_FALSE(QFileInfo::exists(folder.path() + "/elsewhere.json"));
}

TEST(DesktopServicesTests, AutostartWritesAndRemovesItsEntry) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/autostart/lanternwick.desktop";
  AutostartFile autostart("/opt/My Apps/lanternwick", folder.path().toStdString());
  EXPECT_FALSE(autostart.isEnabled());
  EXPECT_EQ(autostart.setEnabled(false), std::nullopt) << "nothing to remove is no failure";

  EXPECT_EQ(autostart.setEnabled(true), std::nullopt);
  EXPECT_TRUE(autostart.isEnabled());
  const QByteArray entry = contents(path);
  // The newlines at both ends pin the whole line: the path is quoted because of its space, and no
  // argument follows it.
  EXPECT_TRUE(entry.contains("\nExec=\"/opt/My Apps/lanternwick\"\n")) << entry.toStdString();
  EXPECT_FALSE(entry.contains("%u")) << "a start at login opens no link";

  // Checks both views after removal: what the object reports and what is on disk.
  EXPECT_EQ(autostart.setEnabled(false), std::nullopt);
  EXPECT_FALSE(autostart.isEnabled());
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace lanternwick
