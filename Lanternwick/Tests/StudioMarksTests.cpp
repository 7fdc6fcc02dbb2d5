/*
 * Checks the design system's small painted marks by comparing computed geometry with worked
 * numbers and by sampling pixels of widgets rendered through grabbed(). The animated marks are
 * also asked whether they are running as they are shown, hidden, or have motion reduced. That last
 * setting lives in the process-wide Appearance::shared(), so a test that turns motion on has to
 * turn reduction back on before it ends, because other tests expect still marks.
 */
#include "Lanternwick/DesignSystem/KeyCaps.hpp"
#include "Lanternwick/DesignSystem/LevelBars.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StatusPill.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lanternwick {
namespace {

// The gallery shows knownSymbols(): each name once, each with a drawing of
// its own rather than the ring an unknown name gets.
TEST(StudioMarksTests, EveryKnownSymbolIsListedOnceAndHasADrawingOfItsOwn) {
  const auto picture = [](const QString& name) {
    // A QImage created from a size has uninitialised pixels, so without the transparent fill two
    // pictures of the same symbol could differ by leftover memory.
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the image is returned, so painting is finished by
      // the time the pixels are compared.
      QPainter painter(&image);
      paintSymbol(painter, name, QRectF(0, 0, 24, 24), Qt::black);
    }
    return image;
  };
  // The reference drawing depends on this name staying unknown; registering it as a symbol would
  // make the comparison below meaningless.
  const QImage ring = picture(QStringLiteral("no.such.symbol"));
  const QStringList names = knownSymbols();
  // A set drops repeats, so its size falls below the list's as soon as one name occurs twice.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "a name listed twice";
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_NE(picture(name), ring);
  }
}

// Expected points keep 2 units clear at top and bottom: at height 20, y runs from 18 (lowest) to 2
// (highest), with 10 as the middle. The x values spread evenly over the full width, and an empty
// or single-value series still yields two points, so there is a line to draw.
TEST(StudioMarksTests, SparklinePointsForTheExamples) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double width;
    double height;
    QList<QPointF> points;
  };
  // The scale's lower end is the case to watch. For {25, 100} the minimum is exactly a quarter of
  // the maximum, not above it, so the scale starts at zero and 25 lands at 38 - 0.25 × 36 = 29.
  // For {80, 90, 100} it starts at 80, which puts 90 halfway, at y 10.
  const Case cases[] = {
      {"no values: the bottom line", {}, 100, 20, {{0, 18}, {100, 18}}},
      {"one small value: the bottom line", {0.3}, 100, 20, {{0, 18}, {100, 18}}},
      {"one large value: the middle", {40}, 100, 20, {{0, 10}, {100, 10}}},
      {"flat within 0.52: the middle", {10, 10.4, 10.2}, 100, 20, {{0, 10}, {50, 10}, {100, 10}}},
      {"from zero: bottom to top", {0, 10}, 100, 20, {{0, 18}, {100, 2}}},
      {"min above a quarter of max: spans min to max", {80, 90, 100}, 100, 20, {{0, 18}, {50, 10}, {100, 2}}},
      {"all negative: lo is the minimum", {-5, -1}, 100, 20, {{0, 18}, {100, 2}}},
      {"starts at zero when min is a quarter of max", {25, 100}, 100, 40, {{0, 38 - 0.25 * 36}, {100, 2}}},
      {"flat at zero", {0, 0, 0}, 60, 20, {{0, 18}, {30, 18}, {60, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<QPointF> points = Sparkline::points(c.values, c.width, c.height);
    // Has to be an ASSERT: the loop below indexes both lists with the same i, and a shorter
    // expected list would be read past its end.
    ASSERT_EQ(points.size(), c.points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x(), c.points[i].x(), 1e-9);
      EXPECT_NEAR(points[i].y(), c.points[i].y(), 1e-9);
    }
  }
}

TEST(StudioMarksTests, LevelBarsSwingBetween3And10AndStandStillWithReducedMotion) {
  // The bounds follow from the formula: sine at -1 gives 0.3 × 10 = 3, and at 1 gives (0.7 + 0.3)
  // × 10 = 10. The huge time checks that a long-running clock stays within them.
  for (double t : {0.0, 0.1, 1.7, 1e9}) {
    for (double height : LevelBars::heights(t)) {
      EXPECT_GE(height, 3);
      EXPECT_LE(height, 10);
    }
  }
  // sin(0) = 0 for the first bar: (0.5 × 0.7 + 0.3) × 10.
  EXPECT_NEAR(LevelBars::heights(0)[0], 6.5, 1e-12);
  // The second bar is 2.1 radians ahead of the first, so the bars don't move in step.
  EXPECT_NEAR(LevelBars::heights(0)[1], ((std::sin(2.1) * 0.5 + 0.5) * 0.7 + 0.3) * 10, 1e-12);
  LevelBars bars([] { return Studio::color(Studio::green); });
  const QImage image = grabbed(bars);
  EXPECT_FALSE(bars.running());  // motion is reduced in the tests
  // Four bars at a pitch of 3.5 take 12.5, the mark width the pill test expects too, rounded up to
  // 13 whole pixels.
  EXPECT_EQ(image.size(), QSize(13, 10));
  // Every bar is 6 high: the row 5 from the bottom is painted, 5 above is not.
  for (int bar = 0; bar < 4; ++bar) {
    // Truncation gives columns 1, 4, 8 and 11, one inside each bar despite the half-pixel pitch.
    const int x = static_cast<int>(bar * 3.5 + 1);
    SCOPED_TRACE(bar);
    EXPECT_TRUE(colorNear(image.pixelColor(x, 7), Studio::color(Studio::green), 8));
    EXPECT_TRUE(colorNear(image.pixelColor(x, 2), Studio::color(Studio::ground), 0));
  }
  // The bars redraw only while shown and while motion is allowed.
  Appearance::shared().setReduceMotion(false);
  // No show() comes before this, so the check relies on grabbed() having left the widget shown.
  EXPECT_TRUE(bars.running());
  bars.hide();
  EXPECT_FALSE(bars.running());
  bars.show();
  EXPECT_TRUE(bars.running());
  Appearance::shared().setReduceMotion(true);
  EXPECT_FALSE(bars.running());
}

TEST(StudioMarksTests, StatusPillGeometryAndColours) {
  struct Case {
    const char* name;
    StatusPill::Motion motion;
    QSizeF mark;
  };
  const Case cases[] = {{"levels", StatusPill::Motion::levels, {12.5, 10}},
                        {"ping", StatusPill::Motion::ping, {8, 8}},
                        {"still", StatusPill::Motion::still, {6, 6}}};
  for (const bool dark : {false, true}) {
    // Lives for the whole inner loop, so the pill and the expected colours are both worked out
    // under the same appearance.
    ScopedAppearance appearance(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      StatusPill pill(QStringLiteral("Working"), StudioTone::green, c.motion);
      const QImage image = grabbed(pill);
      EXPECT_EQ(image.height(), 22);
      EXPECT_EQ(pill.markFrame().size(), c.mark);
      const double text =
          QFontMetricsF(Studio::font(12, StudioWeight::medium)).horizontalAdvance(QStringLiteral("Working"));
      // Left padding 8, the mark, a gap of 6, the text and right padding 9, rounded up once at the
      // end. For the levels mark that is 35.5 plus the text width.
      EXPECT_EQ(pill.sizeHint().width(), static_cast<int>(std::ceil(8 + c.mark.width() + 6 + text + 9)));
      // Inside the capsule, away from the mark and the text: the tone at 0.12
      // over the ground; the border row is stronger.
      const QColor wash = Studio::over(Studio::color(StudioTone::green, 0.12), Studio::color(Studio::ground));
      // Four pixels from the right edge falls in the 9-wide right padding, and row 11 is
      // mid-height, where the rounded end doesn't cut in.
      EXPECT_TRUE(colorNear(image.pixelColor(image.width() - 4, 11), wash));
      const QColor border = Studio::over(Studio::color(StudioTone::green, 0.22), wash);
      EXPECT_TRUE(colorNear(image.pixelColor(image.width() / 2, 0), border, 3));
    }
  }
}

TEST(StudioMarksTests, LiveDotPingsOnlyWhileLiveAndMotionIsAllowed) {
  struct Case {
    const char* name;
    StudioTone tone;
    bool live;
    bool reduce;
    bool pinging;
  };
  const Case cases[] = {{"live", StudioTone::green, true, false, true},
                        {"live, reduced motion", StudioTone::green, true, true, false},
                        {"not live", StudioTone::green, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Appearance::shared().setReduceMotion(c.reduce);
    LiveDot dot(c.tone, c.live);
    grabbed(dot);
    EXPECT_EQ(dot.pinging(), c.pinging);
    // Hiding has to stop the ping in every case, including the one that was running.
    dot.hide();
    EXPECT_FALSE(dot.pinging());
  }
  // The last case above left motion allowed, so this restores the reduced state for the still
  // pictures below and for later tests.
  Appearance::shared().setReduceMotion(true);
  // A neutral dot has no glow: just outside the dot is the ground; a green
  // one glows there.
  for (const auto& [tone, glows] : {std::pair{StudioTone::neutral, false}, std::pair{StudioTone::green, true}}) {
    LiveDot dot(tone, false);
    const QImage image = grabbed(dot);
    // Two units past the dot's right edge, level with its centre. The comparison there is exact,
    // so even a faint tint counts as glow.
    const QPointF beside = dot.dotFrame().center() + QPointF(dot.dotFrame().width() / 2 + 2, 0);
    EXPECT_EQ(image.pixelColor(beside.toPoint()) != Studio::color(Studio::ground), glows);
  }
}

TEST(StudioMarksTests, ToolMarkGlyphsAndSizes) {
  struct Case {
    const char* id;
    ToolMark::Glyph glyph;
    const char* asset;
    bool oneColour;
  };
  // Ids match case-sensitively: "claude" finds the asset, while "Claude" falls back to the
  // terminal symbol like the unknown "vim". Symbol glyphs carry an empty asset path and are always
  // one colour; among the assets only Claude's keeps its own colours.
  const Case cases[] = {
      {"claude-code", ToolMark::Glyph::asset, ":/ToolMarks/ToolClaude.svg", false},
      {"claude", ToolMark::Glyph::asset, ":/ToolMarks/ToolClaude.svg", false},
      {"Claude", ToolMark::Glyph::terminalSymbol, "", true},
      {"codex", ToolMark::Glyph::asset, ":/ToolMarks/ToolCodex.svg", true},
      {"gemini-cli", ToolMark::Glyph::asset, ":/ToolMarks/ToolGemini.svg", true},
      {"opencode", ToolMark::Glyph::asset, ":/ToolMarks/ToolOpenCode.svg", true},
      {"git", ToolMark::Glyph::branchSymbol, "", true},
      {"vim", ToolMark::Glyph::terminalSymbol, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ToolMark::Look look = ToolMark::look(QString::fromLatin1(c.id));
    EXPECT_EQ(look.glyph, c.glyph);
    EXPECT_EQ(look.asset, QString::fromLatin1(c.asset));
    EXPECT_EQ(look.template_, c.oneColour);
  }
  struct SizeCase {
    ToolMark::Size size;
    int side;
  };
  for (const SizeCase& c : {SizeCase{ToolMark::Size::small, 13}, SizeCase{ToolMark::Size::medium, 30},
                            SizeCase{ToolMark::Size::large, 42}}) {
    ToolMark mark(QStringLiteral("codex"), c.size);
    const QImage image = grabbed(mark);
    EXPECT_EQ(image.size(), QSize(c.side, c.side));
    // The template glyph is drawn in ink: its darkest light-mode pixel is ink.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    // The 12 grey levels of slack allow for antialiasing, since thin strokes may not cover any
    // pixel completely.
    EXPECT_LE(darkest, qGray(Studio::color(Studio::ink).rgb()) + 12);
  }
}

TEST(StudioMarksTests, KeyCapsAreSquareForOneCharacterAndGrowForLonger) {
  // The repeated "L" checks that equal keys each keep their own cap.
  KeyCaps caps({QStringLiteral("L"), QStringLiteral("Space"), QStringLiteral("L")});
  const QList<QRectF> rects = caps.capRects();
  ASSERT_EQ(rects.size(), 3);
  EXPECT_EQ(rects[0].size(), QSizeF(26, 26));
  const double space =
      std::ceil(QFontMetricsF(Studio::mono(12, StudioWeight::medium)).horizontalAdvance(QStringLiteral("Space")));
  // A longer label is at least 26 wide before 12 is added, so its cap is never narrower than 38,
  // however short the text.
  EXPECT_EQ(rects[1].width(), std::max(26.0, space) + 12);
  EXPECT_EQ(rects[1].height(), 26);
  EXPECT_EQ(rects[1].left(), rects[0].right() + 4);
  // The extra 2 is room for the ledge below the 26-high face, which makes row 27, sampled below,
  // the last one.
  EXPECT_EQ(caps.sizeHint().height(), 26 + 2);
  EXPECT_EQ(caps.accessibleName(), "L Space L");
  // The ledge: under the cap's face, 2 rows of lineStrong.
  const QImage image = grabbed(caps);
  const QColor ledge = Studio::over(Studio::color(Studio::lineStrong), Studio::color(Studio::ground));
  EXPECT_TRUE(colorNear(image.pixelColor(13, 27), ledge, 3));
}

}  // namespace
}  // namespace lanternwick
