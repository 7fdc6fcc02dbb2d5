// The readout's visual at the end of its label's line, whatever it says of
// its own size.

#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// A mark of a fixed size that gives no size hint, as most symbols do.
class FixedMark final : public QWidget {
 public:
  FixedMark() { setFixedSize(18, 16); }
};

class HintedMark final : public QWidget {
 public:
  QSize sizeHint() const override { return {72, 22}; }
};

// A chart that hints a wide size but was given a smaller fixed one.
class NarrowedChart final : public QWidget {
 public:
  NarrowedChart() { setFixedSize(72, 22); }
  QSize sizeHint() const override { return {120, 22}; }
};

TEST(ReadoutTests, TheVisualSitsInsideTheCardCentredOnTheLabelsLine) {
  Studio::registerFonts();
  struct Case {
    const char* name;
    QWidget* viz;
    QSize size;
  };
  for (const Case& c : {Case{"fixed, no hint", new FixedMark, {18, 16}}, Case{"hinted", new HintedMark, {72, 22}},
                        Case{"fixed under a wider hint", new NarrowedChart, {72, 22}}}) {
    SCOPED_TRACE(c.name);
    Readout readout("Responses", "1.5", "K", "Model replies", StudioTone::neutral, c.viz);
    readout.resize(200, readout.sizeHint().height());
    readout.show();
    QApplication::processEvents();
    const QRect placed = readout.vizGeometry();
    EXPECT_EQ(placed.size(), c.size);
    EXPECT_EQ(placed.right() + 1, readout.width() - 18) << "the card's padding after it";
    // The label's line: 22 high, 16 from the top.
    EXPECT_EQ(placed.top() + placed.height() / 2, 16 + 11);
    // The room it asks counts the visual as it is placed: four readouts that
    // fit side by side are never sent to two lines for a hint overruled.
    const Readout same("Responses", "1.5", "K", "Model replies", StudioTone::neutral, new HintedMark);
    if (c.size.width() == 72) {
      EXPECT_EQ(readout.sizeHint(), same.sizeHint());
    }
  }
}

}  // namespace
}  // namespace lanternwick
