/*
 * Holds the design tokens, fonts, wordmark and appearance switch to literal expected values,
 * mostly through tables of cases. Fonts are judged by what Qt resolved them to and by the ink they
 * leave in an image, not by what was asked for. The appearance is state shared by the whole app:
 * Studio::color follows it, so tests set it with ScopedAppearance, while Studio::resolve is told
 * light or dark and does not depend on it.
 */
#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Wordmark.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lanternwick {
namespace {

TEST(StudioTokensTests, EveryTokenResolvesToItsValueInEachAppearance) {
  struct Case {
    const StudioToken& token;
    bool dark;
    QColor expected;
  };
  // Turns an alpha fraction into Qt's 0 to 255 range by rounding: 0.08 gives 20.4 and so 20, 0.035
  // gives 8.925 and so 9.
  const auto rgba = [](int r, int g, int b, double alpha) {
    return QColor(r, g, b, static_cast<int>(std::lround(alpha * 255)));
  };
  const Case cases[] = {
      {Studio::ink2, true, rgba(0xA4, 0xA7, 0xAD, 1)},
      {Studio::ink2, false, rgba(0x52, 0x56, 0x5E, 1)},
      {Studio::line, false, rgba(0x0F, 0x14, 0x1E, 0.08)},
      {Studio::line, true, rgba(0xFF, 0xFF, 0xFF, 0.07)},
      {Studio::hover, true, rgba(0xFF, 0xFF, 0xFF, 0.04)},
      {Studio::hover, false, rgba(0x0F, 0x14, 0x1E, 0.035)},
      {Studio::accent, false, rgba(0xC9, 0x56, 0x0C, 1)},
      {Studio::accentGlow, true, rgba(0xFF, 0x8A, 0x3D, 0.1)},
      {Studio::accentGlow, false, rgba(0xC9, 0x56, 0x0C, 0.1)},
      {Studio::accentWash, true, rgba(0xFF, 0x8A, 0x3D, 0.08)},
      {Studio::accentWash, false, rgba(0xC9, 0x56, 0x0C, 0.045)},
      {Studio::fill, false, rgba(0xFF, 0xFF, 0xFF, 1)},
      {Studio::selected, true, rgba(0xFF, 0xFF, 0xFF, 0.075)},
      {Studio::shadow, false, rgba(0x14, 0x19, 0x28, 0.1)},
      {Studio::ground, true, rgba(0x0D, 0x0E, 0x10, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.token.name) + (c.dark ? " dark" : " light"));
    // Studio::color reads the current appearance, so it is set for each case and goes back to
    // light at the end of each turn.
    ScopedAppearance appearance(c.dark);
    EXPECT_TRUE(colorNear(Studio::color(c.token), c.expected, 0));
  }
  // #FF8A3D is red 1.0, green 138/255 and blue 61/255.
  const QColor accent = Studio::resolve(Studio::accent, true);
  // greenF returns a float, so the expected fraction is narrowed to float first; as a double it
  // would differ by more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(accent.greenF(), static_cast<float>(138 / 255.0));
  // The count and the two ends tie down the list: adding a token, or moving the first or last,
  // fails here until these lines are updated.
  EXPECT_EQ(Studio::tokens.size(), 21u);
  EXPECT_STREQ(Studio::tokens.front()->name, "Studio.ground");
  EXPECT_STREQ(Studio::tokens.back()->name, "Studio.accentWash");
}

TEST(StudioTokensTests, TonesDrawWithTheirTokens) {
  struct Case {
    StudioTone tone;
    const StudioToken& token;
  };
  const Case cases[] = {{StudioTone::neutral, Studio::ink2},  {StudioTone::muted, Studio::ink3},
                        {StudioTone::accent, Studio::accent}, {StudioTone::green, Studio::green},
                        {StudioTone::red, Studio::red},       {StudioTone::blue, Studio::blue},
                        {StudioTone::ink, Studio::ink}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token.name);
    // Compares addresses, so a tone must give the very token and not another one that happens to
    // have the same colour.
    EXPECT_EQ(&Studio::token(c.tone), &c.token);
  }
}

// QFontInfo tells the face a font really resolved to, so a silent
// substitution by another family fails here.
TEST(StudioTokensTests, FontsResolveToTheShippedFaces) {
  struct Case {
    const char* name;
    QFont font;
    const char* family;
    const char* style;
  };
  // Weights without a face of their own take a neighbour: light and thin use Regular, heavy and
  // black use Bold. The mono family stops at SemiBold, so mono bold gives SemiBold.
  const Case cases[] = {
      {"font 13 regular", Studio::font(13, StudioWeight::regular), "Geist", "Regular"},
      {"font 13 light", Studio::font(13, StudioWeight::light), "Geist", "Regular"},
      {"font 13 thin", Studio::font(13, StudioWeight::thin), "Geist", "Regular"},
      {"font 12 medium", Studio::font(12, StudioWeight::medium), "Geist", "Medium"},
      {"font 24 semibold", Studio::font(24, StudioWeight::semibold), "Geist", "SemiBold"},
      {"font 13 bold", Studio::font(13, StudioWeight::bold), "Geist", "Bold"},
      {"font 13 heavy", Studio::font(13, StudioWeight::heavy), "Geist", "Bold"},
      {"font 13 black", Studio::font(13, StudioWeight::black), "Geist", "Bold"},
      {"mono 12 regular", Studio::mono(12, StudioWeight::regular), "Geist Mono", "Regular"},
      {"mono 13 medium", Studio::mono(13, StudioWeight::medium), "Geist Mono", "Medium"},
      {"mono 12 semibold", Studio::mono(12, StudioWeight::semibold), "Geist Mono", "SemiBold"},
      {"mono 12 bold", Studio::mono(12, StudioWeight::bold), "Geist Mono", "SemiBold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QFontInfo info(c.font);
    EXPECT_EQ(info.family().toStdString(), c.family);
    EXPECT_EQ(info.styleName().toStdString(), c.style);
    EXPECT_TRUE(info.exactMatch());
    // The size must survive resolution as well; a font that Qt could only offer in another size
    // would show up here.
    EXPECT_EQ(info.pixelSize(), c.font.pixelSize());
  }
  EXPECT_EQ(Studio::faceName(StudioWeight::heavy), "Geist-Bold");
  EXPECT_EQ(Studio::monoFaceName(StudioWeight::bold), "GeistMono-SemiBold");
}

TEST(StudioTokensTests, WordmarkUsesItsOwnFaceAndFallsBackToBold) {
  const std::optional<QFont> face = wordmarkFont(28);
  ASSERT_TRUE(face);
  EXPECT_EQ(QFontInfo(*face).family(), "Bricolage Grotesque Wordmark");
  EXPECT_EQ(QFontInfo(Wordmark::font(28)).family(), "Bricolage Grotesque Wordmark");
  // Qt keeps letter spacing in 64ths of a pixel.
  EXPECT_NEAR(Wordmark::font(40).letterSpacing(), -0.035 * 40, 1.0 / 64);
  // A path with no file and a file that is not a font both give an empty optional, so callers must
  // check before they use the result.
  EXPECT_FALSE(wordmarkFont(28, QStringLiteral(":/Fonts/Missing.ttf")));
  EXPECT_FALSE(wordmarkFont(28, QStringLiteral(":/Fonts/Geist-OFL.txt")));
}

// Fonts are set in pixels, so text takes the same room at 96 and 144 DPI; a
// point size would grow by half.
TEST(StudioTokensTests, TextHeightIsTheSameAt96And144DPI) {
  // Draws a word at the given DPI and returns two heights: the distance between the first and last
  // inked rows, and the one font metrics report for the same image.
  const auto inkHeight = [](const QFont& font, int dpi) {
    QImage image(400, 100, QImage::Format_ARGB32);
    // Qt stores resolution in dots per metre: 96 DPI becomes 3780, and 144 DPI becomes 5669.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 400, 100), Qt::AlignCenter, QStringLiteral("Hxgy"));
    painter.end();
    // -1 means no ink found yet. A blank image leaves both at -1 and gives a height of 0, which
    // the check against half the pixel size catches.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) {
          // The first inked row fixes the top, each later one moves the bottom down, and the break
          // goes on to the next row since one dark pixel is enough.
          if (top < 0) top = y;
          bottom = y;
          break;
        }
      }
    }
    return std::pair{bottom - top, QFontMetricsF(font, &image).height()};
  };
  for (const QFont& font : {Studio::font(13, StudioWeight::regular), Studio::mono(12, StudioWeight::medium),
                            Studio::font(24, StudioWeight::semibold)}) {
    SCOPED_TRACE(font.pixelSize());
    const auto [ink96, metrics96] = inkHeight(font, 96);
    const auto [ink144, metrics144] = inkHeight(font, 144);
    EXPECT_GT(ink96, font.pixelSize() / 2);
    EXPECT_EQ(ink96, ink144);
    EXPECT_DOUBLE_EQ(metrics96, metrics144);
  }
  // The counter-check: a point size does grow, from about 17 pixels at 96 DPI to 26 at 144.
  // Without it, equal heights above could just mean that the image's DPI had no effect.
  QFont points = Studio::font(13, StudioWeight::regular);
  points.setPointSizeF(13);
  EXPECT_GT(inkHeight(points, 144).first, inkHeight(points, 96).first);
}

TEST(StudioTokensTests, AppearanceFollowsThePortalAndTheForcedMode) {
  struct Case {
    int scheme;
    bool paletteDark;
    bool dark;
  };
  // Scheme 1 means dark and 2 means light, whatever the palette says; 0 and an unknown value such
  // as 7 leave the choice to the palette.
  const Case cases[] = {{1, false, true}, {2, true, false}, {0, true, true}, {0, false, false}, {7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    EXPECT_EQ(prefersDark(c.scheme, c.paletteDark), c.dark);
  }
  EXPECT_EQ(appearanceModeFromText("dark"), AppearanceMode::dark);
  EXPECT_EQ(appearanceModeFromText("light"), AppearanceMode::light);
  EXPECT_EQ(appearanceModeFromText("auto"), AppearanceMode::automatic);
  // The match is case-sensitive: "Dark" is not recognised and falls to automatic.
  EXPECT_EQ(appearanceModeFromText("Dark"), AppearanceMode::automatic);
  EXPECT_TRUE(Appearance::shared().reduceMotion());
}

// A widget that exists when the appearance switches repaints in the new
// colours: nothing keeps a resolved colour.
TEST(StudioTokensTests, SwitchingAppearanceRecoloursExistingWidgets) {
  Wordmark mark(28);
  // The light picture is taken before the switch, and the same widget is grabbed again after it,
  // so a colour stored at construction would show in the second picture.
  const QImage light = grabbed(mark);
  ScopedAppearance dark(true);
  const QImage darkImage = grabbed(mark);
  EXPECT_TRUE(colorNear(light.pixelColor(0, 0), Studio::resolve(Studio::ground, false), 0));
  EXPECT_TRUE(colorNear(darkImage.pixelColor(0, 0), Studio::resolve(Studio::ground, true), 0));
  // Qt's own palette has to follow too, since widgets that draw with it would otherwise keep the
  // light window colour.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), Studio::resolve(Studio::ground, true));
}

}  // namespace
}  // namespace lanternwick
