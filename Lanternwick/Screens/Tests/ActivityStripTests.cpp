// The activity strip painted on the offscreen platform.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Screens/Config/ActivityStrip.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// googletest takes ownership of the environment; the constant exists so that the registration runs
// during static initialisation, before the tests start.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// 15:00 on June 9, 2025, in UTC like the calendar given to the strip, so the day doesn't shift
// with the machine's time zone.
const Date now = std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15);

ConfigHistory::Version version(Date date, std::string reason = "Changed") {
  ConfigHistory::Version made;
  made.path = "/h/.codex/config.toml";
  made.date = date;
  made.reason = std::move(reason);
  return made;
}

TEST(ActivityStripTests, OneElementWithABarPerDayAndTheirToolTips) {
  Studio::registerFonts();
  std::vector<ConfigHistory::Version> versions = {version(now),
                                                  version(now - std::chrono::days(3), "After Codex updated to 0.31.0")};
  // One change today, one three days back and four on one day nine days back make the 6 in the
  // accessible name.
  for (int index = 0; index < 4; ++index) versions.push_back(version(now - std::chrono::days(9)));
  ActivityStrip strip(presentActivityStrip(versions, now, DayCalendar("UTC"), "en_US"));
  strip.resize(800, strip.sizeHint().height());
  strip.show();
  // Five weeks are 35 bars, indexed 0 to 34 with today last; a point on no bar gives -1.
  EXPECT_EQ(strip.barAt(strip.barRect(34).center().toPoint()), 34);
  EXPECT_EQ(strip.barAt(QPoint(2, 2)), -1);
  EXPECT_DOUBLE_EQ(strip.barProgress(34), 1.0) << "at once with reduced motion";
  EXPECT_EQ(strip.look().bars[34].toolTip, "Jun 9, 2025: 1 change");

  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&strip);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), "6 changes in the last five weeks");
  EXPECT_EQ(element->childCount(), 0);

  QImage pictures[2];
  for (const bool dark : {false, true}) {
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    pictures[dark ? 1 : 0] = strip.grab().toImage();
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty())
      pictures[dark ? 1 : 0].save(QString::fromUtf8(folder) + (dark ? "/strip-dark.png" : "/strip-light.png"));
  }
  // The appearance is shared by the whole process, so the mode goes back to automatic for the
  // tests that run after this one.
  Appearance::shared().setMode(AppearanceMode::automatic);
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
}  // namespace lanternwick
