// The diff of a history row, painted on the offscreen platform.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/Screens/Config/DiffView.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Turns made-up diffs into rows with presentHistoryDiff, gives them to a DiffView and checks its
// height, the text it offers to screen readers and its pixels in light and dark. The appearance is
// shared by the whole process, so the test puts it back to automatic at the end.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

std::vector<LineDiff::Entry> sample(int lines) {
  std::vector<LineDiff::Entry> diff;
  // Every third line, from index 0, counts as added: sample(3) gives one added and two unchanged
  // lines, then the gap and the removed line, five entries in all.
  for (int index = 0; index < lines; ++index)
    diff.push_back(LineDiff::Line{index, index % 3 == 0 ? LineDiff::Kind::added : LineDiff::Kind::same,
                                  "  \"line\": " + std::to_string(index), index + 1});
  diff.push_back(std::nullopt);
  diff.push_back(LineDiff::Line{lines, LineDiff::Kind::removed, R"(  "apiKey": "sk-live-1234567890abcdef",)", 90});
  return diff;
}

TEST(DiffViewTests, HeightFollowsTheRowsAndOnlyMaskedTextIsHeld) {
  Studio::registerFonts();
  DiffView short_(presentHistoryDiff(sample(3)));
  DiffView longer(presentHistoryDiff(sample(30)));
  EXPECT_GT(longer.heightForWidth(600), short_.heightForWidth(600));
  EXPECT_GE(short_.heightForWidth(120), short_.heightForWidth(600)) << "long lines wrap in a narrow view";
  EXPECT_FALSE(longer.accessibleName().contains("sk-live-1234567890abcdef"));
  EXPECT_TRUE(longer.accessibleName().contains("apiKey"));

  QImage pictures[2];
  for (const bool dark : {false, true}) {
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    // The view gets the full height for its width first, so the grab holds the whole diff.
    longer.resize(600, longer.heightForWidth(600));
    pictures[dark ? 1 : 0] = longer.grab().toImage();
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty())
      pictures[dark ? 1 : 0].save(QString::fromUtf8(folder) + (dark ? "/diff-dark.png" : "/diff-light.png"));
  }
  Appearance::shared().setMode(AppearanceMode::automatic);
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
}  // namespace lanternwick
