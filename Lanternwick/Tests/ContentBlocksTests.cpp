/*
 * Checks the blocks that screens are filled with (text with a lead, readouts, banners, rows, the
 * action bar, empty and loading states) for layout, colour and mouse handling. The tests build
 * real widgets at fixed sizes and compare what the widgets report about themselves with the pixels
 * they draw. Where positions are read from a layout, the widget is grabbed first so that it is
 * laid out. Colours are compared with a small tolerance, and translucent ones are first blended
 * over what lies under them. The tone tests run in both appearances.
 */
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/StudioActionBar.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace lanternwick {
namespace {

// A translucent colour, such as the hover highlight, never appears as itself in a picture, only
// blended with what is under it.
QColor onGround(const QColor& colour) { return Studio::over(colour, Studio::color(Studio::ground)); }

// The sum over the three channels, from 0 to 765, with alpha left out: (10, 20, 30) and (13, 18,
// 30) are 5 apart.
int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel of the area closest to the colour, as text anti-aliasing leaves
// only a few pixels at full strength.
QColor closestIn(const QImage& image, const QRect& area, const QColor& colour) {
  QColor best;
  // Larger than any distance, so the first pixel is always taken. For an empty area the result
  // stays an invalid colour.
  int bestDistance = 1 << 30;
  // QRect's bottom and right are the last row and column inside it, hence the <=. The area has to
  // lie within the image.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (distance(pixel, colour) < bestDistance) {
        bestDistance = distance(pixel, colour);
        best = pixel;
      }
    }
  }
  return best;
}

// A lead wraps with its text as one paragraph: the second line starts at the
// left edge, not under the text beside the lead; the lead keeps its own ink.
TEST(ContentBlocksTests, ALeadWrapsWithItsTextFromTheLeftEdge) {
  // The text starts with a space because the lead is put straight in front of it; the accessible
  // name below shows the two joined with nothing added.
  StudioText text(QStringLiteral(" selected. You'll see everything before anything is removed."),
                  Studio::font(13, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap);
  text.setLead(QStringLiteral("8.27 GB"), Studio::font(13, StudioWeight::semibold), Studio::ink);
  EXPECT_EQ(text.accessibleName(),
            QStringLiteral("8.27 GB selected. You'll see everything before anything is removed."));
  // At the largest width a widget can have nothing wraps, so this is the height of one line, used
  // below as the unit for finding the second.
  const int oneLine = text.heightForWidth(QWIDGETSIZE_MAX);
  text.resize(220, text.heightForWidth(220));
  // An assertion, because the scan of the second line would otherwise read below the image.
  ASSERT_GE(text.height(), 2 * oneLine) << "it wraps at 220";
  const QImage image = grabbed(text);
  const QColor ground = Studio::color(Studio::ground);
  // Goes column by column through one line's strip and gives the first x with a pixel clearly off
  // the ground; the 40 passes over faint smoothing. A blank strip gives the image's width, which
  // fails the checks below.
  const auto firstInk = [&](int top) {
    for (int x = 0; x < image.width(); ++x)
      for (int y = top; y < top + oneLine; ++y)
        if (!colorNear(image.pixelColor(x, y), ground, 40)) return x;
    return image.width();
  };
  EXPECT_LE(firstInk(0), 2);
  // Text hung beside the lead would start at about the lead's width, far past 2. The small
  // allowance is for the space a glyph leaves at its left.
  EXPECT_LE(firstInk(oneLine), 2) << "no hanging indent";
}

TEST(ContentBlocksTests, ReadoutFigureAndBorderFollowTheTone) {
  struct Case {
    const char* name;
    StudioTone tone;
    const StudioToken* figure;
    const StudioToken* border;
    double borderOpacity;
  };
  // Accent and red colour the border too, faintly; green and blue colour the figure alone and keep
  // the plain border.
  const Case cases[] = {
      {"neutral", StudioTone::neutral, &Studio::ink, &Studio::lineStrong, 1},
      {"muted", StudioTone::muted, &Studio::ink3, &Studio::lineStrong, 1},
      {"accent", StudioTone::accent, &Studio::accent, &Studio::accent, 0.22},
      {"green", StudioTone::green, &Studio::green, &Studio::lineStrong, 1},
      {"red", StudioTone::red, &Studio::red, &Studio::red, 0.22},
      {"blue", StudioTone::blue, &Studio::blue, &Studio::lineStrong, 1},
      {"ink", StudioTone::ink, &Studio::ink, &Studio::lineStrong, 1},
  };
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      // Both sides are worked out from the current appearance, so they have to be read while the
      // scoped one is in force.
      EXPECT_EQ(Readout::figureColor(c.tone), Studio::color(*c.figure));
      EXPECT_EQ(Readout::borderColor(c.tone), Studio::color(*c.border, c.borderOpacity));
    }
  }
  // Drawn: the neutral figure's strongest pixels are ink (in ink2 none would
  // come near it: the two are far apart in both appearances).
  Readout readout(QStringLiteral("Findings"), QStringLiteral("88"), QString(), QStringLiteral("in 6 files"),
                  StudioTone::neutral);
  readout.resize(260, readout.sizeHint().height());
  const QImage image = grabbed(readout);
  // Rounded outwards to whole pixels, so a partly covered edge stays in: 10.4 to 50.2 becomes 10
  // to 51.
  const QRect figure = readout.figureRect().toAlignedRect();
  EXPECT_TRUE(colorNear(closestIn(image, figure, Studio::color(Studio::ink)), Studio::color(Studio::ink), 12));
  // Colours at most 12 apart in each of three channels are at most 36 apart in sum. A larger
  // distance means some channel differs by more than 12, so the check above can tell ink from
  // ink2.
  EXPECT_GT(distance(Studio::color(Studio::ink), Studio::color(Studio::ink2)), 3 * 12);
}

TEST(ContentBlocksTests, ReadoutFigureShrinksToSixTenthsBeforeItIsCut) {
  struct Case {
    const char* name;
    QString value;
    QString unit;
    int width;
    bool shrunk;
    bool atMinimum;
    bool cut;
  };
  // The flags build on one another: a figure that is cut is at the minimum scale, and one at the
  // minimum has shrunk.
  const Case cases[] = {
      {"fits", QStringLiteral("14"), QStringLiteral("servers"), 300, false, false, false},
      {"shrinks", QStringLiteral("1,234,567"), QStringLiteral("tokens"), 250, true, false, false},
      {"shrinks without a unit", QStringLiteral("1,234,567,890"), QString(), 250, true, false, false},
      {"cut at the minimum", QStringLiteral("12,345,678,901,234,567"), QStringLiteral("tokens"), 250, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Readout readout(QStringLiteral("Tokens"), c.value, c.unit, QStringLiteral("this week"), StudioTone::ink);
    // The scale depends on the width, so the size is set before anything is asked.
    readout.resize(c.width, readout.sizeHint().height());
    const double scale = readout.figureScale();
    EXPECT_EQ(scale < 1, c.shrunk) << scale;
    EXPECT_GE(scale, Readout::minimumFigureScale);
    // Compared exactly: at the limit the scale has to be the constant itself, not a value close to
    // it.
    EXPECT_EQ(scale == Readout::minimumFigureScale, c.atMinimum) << scale;
    EXPECT_EQ(readout.figureCut(), c.cut);
    // Never past the card's padding.
    const QRectF unit = readout.unitRect();
    // The unit comes last when there is one, else the figure does. At a width of 250 the right
    // edge may reach 232.5, half a unit being left for rounding.
    EXPECT_LE((c.unit.isEmpty() ? readout.figureRect() : unit).right(), c.width - 18 + 0.5);
    if (c.unit.isEmpty()) {
      EXPECT_TRUE(unit.isNull());
    } else {
      // On the figure's baseline, 5 to its right.
      EXPECT_NEAR(unit.left(), readout.figureRect().right() + 5, 0.01);
    }
  }
}

TEST(ContentBlocksTests, BannerWashesAndTintsItsBorderOnlyForAccent) {
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    for (const StudioTone tone : {StudioTone::accent, StudioTone::red, StudioTone::neutral, StudioTone::green}) {
      // Tells the appearances apart in a failure: 103 is tone 3 in dark.
      SCOPED_TRACE(static_cast<int>(tone) + (dark ? 100 : 0));
      StudioBanner banner(QStringLiteral("info.circle"), QStringLiteral("Title"), QStringLiteral("Message"), tone);
      banner.resize(600, banner.sizeHint().height());
      // Red is among the plain ones here, although a readout tints its border for red.
      const bool accent = tone == StudioTone::accent;
      EXPECT_EQ(banner.washed(), accent);
      EXPECT_EQ(banner.borderColor(), accent ? Studio::color(Studio::accent, 0.26) : Studio::color(Studio::line));
      // Left of the tile, inside the border: the wash, or the bare surface.
      const QColor pixel = grabbed(banner).pixelColor(8, banner.height() / 2);
      const QColor surface = Studio::color(Studio::surface);
      if (accent) {
        EXPECT_TRUE(colorNear(pixel, Studio::over(Studio::color(Studio::accentWash), surface), 2));
        // Without this, a wash too faint to see would pass the line above.
        EXPECT_FALSE(colorNear(pixel, surface, 1));
      } else {
        EXPECT_TRUE(colorNear(pixel, surface, 1));
      }
    }
  }
  // A long message wraps and makes the banner taller.
  StudioBanner shortBanner(QStringLiteral("info.circle"), QStringLiteral("Title"), QStringLiteral("One line."),
                           StudioTone::blue);
  // Each of the 40 letters is replaced by a word and a space, which gives 200 characters with
  // places to break at.
  StudioBanner longBanner(QStringLiteral("info.circle"), QStringLiteral("Title"),
                          QString(40, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")),
                          StudioTone::blue);
  // Both are measured at one width and have the same title, so the difference comes from the
  // message.
  EXPECT_GT(longBanner.heightForWidth(500), shortBanner.heightForWidth(500));
}

TEST(ContentBlocksTests, MiniRowHighlightReachesEightPastTheColumn) {
  QWidget column;
  column.resize(300, 120);
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(20, 10, 20, 10);
  int clicks = 0;
  auto* withAction = new MiniRow(QStringLiteral("vite on :5173"), QStringLiteral("48 MB"), [&] { ++clicks; });
  // A title of 200 wide letters can't fit, and the row gets no action, for the clicks at the end.
  auto* withoutAction = new MiniRow(QString(200, QLatin1Char('m')), QStringLiteral("1"));
  MiniRow::addTo(*layout, withAction);
  MiniRow::addTo(*layout, withoutAction);
  // The stretch takes the height left over, so the rows are not pulled taller than their own.
  layout->addStretch();
  // The picture is not used; the call is made for the layout that the positions below are read
  // from.
  grabbed(column);
  for (MiniRow* row : {withAction, withoutAction}) {
    EXPECT_EQ(row->geometry().left(), 20 - MiniRow::outset);
    // With an outset of 8 the row goes from 12 to 287 in a column of 300. The 1 is taken off
    // because QRect's right is the last pixel inside.
    EXPECT_EQ(row->geometry().right(), 300 - 20 + MiniRow::outset - 1);
    EXPECT_EQ(row->height(), MiniRow::rowHeight);
  }
  EXPECT_TRUE(withoutAction->titleCut());
  EXPECT_TRUE(withoutAction->valueShown()) << "the title gives its room up, never the figure";
  EXPECT_FALSE(withAction->titleCut());
  // Hovered, the highlight fills the row out to the outset; at rest it is clear.
  const QPoint inside = withAction->geometry().topLeft() + QPoint(2, MiniRow::rowHeight / 2);
  // The point is 2 in from the row's left edge, so in the part that sticks out past the column's
  // margin. It is read at rest first, so that the change afterwards is due to the pointer.
  EXPECT_TRUE(colorNear(grabbed(column).pixelColor(inside), Studio::color(Studio::ground), 1));
  hoverOver(*withAction);
  EXPECT_TRUE(withAction->hovering());
  EXPECT_TRUE(colorNear(grabbed(column).pixelColor(inside), onGround(Studio::color(Studio::hover)), 2));
  QTest::mouseClick(withAction, Qt::LeftButton);
  QTest::mouseClick(withoutAction, Qt::LeftButton);
  // Two clicks were sent; the one on the row without an action must change nothing.
  EXPECT_EQ(clicks, 1);
}

TEST(ContentBlocksTests, ClicksPassThroughTheActionBarsFade) {
  QWidget page;
  page.resize(700, 400);
  // Made before the bar, so the bar and its fade are stacked above it; the other way round,
  // reaching it would prove nothing.
  auto* below = new QPushButton(QStringLiteral("Row"), &page);
  int rowClicks = 0, barClicks = 0;
  QObject::connect(below, &QPushButton::clicked, [&] { ++rowClicks; });
  // Made without a parent and handed to the bar; mapTo(&page) further down works only if the page
  // is among its ancestors by then.
  auto* action = new StudioButton(QStringLiteral("Move to Trash"), {});
  QObject::connect(action, &QAbstractButton::clicked, [&] { ++barClicks; });
  auto* bar =
      new StudioActionBar(QStringLiteral("2 selected"), QStringLiteral("They go to the Trash."), {action}, &page);
  grabbed(page);
  // Within the fade, above the bar.
  const QRect fade = bar->fade()->geometry();
  EXPECT_EQ(fade.bottom(), page.height() - 1);
  EXPECT_EQ(fade.width(), page.width());
  EXPECT_EQ(bar->geometry().top() - fade.top(), StudioActionBar::topMargin);
  EXPECT_EQ(page.height() - 1 - bar->geometry().bottom(), StudioActionBar::bottomMargin);
  EXPECT_EQ(bar->geometry().left(), StudioActionBar::sideMargin);
  // Placed once the fade's position is known: the row covers 4 to 23 below the fade's top, and the
  // click at 14 falls inside it.
  below->setGeometry(0, fade.top() + 4, page.width(), 20);
  grabbed(page);
  const QPoint inFade(page.width() / 2, fade.top() + 14);
  // What a click at the point reaches is what the window finds there.
  QWidget* target = page.childAt(inFade);
  // childAt passes over widgets that are transparent to the mouse, so finding the row shows that
  // the fade lets clicks through. A simulated click goes straight to the widget it is given and
  // would not show that.
  EXPECT_EQ(target, below);
  // The click is given in the target's coordinates: 14 below the fade's top is 10 down in a row
  // that starts at 4.
  if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&page, inFade));
  EXPECT_EQ(rowClicks, 1);
  // The bar's own buttons still take theirs.
  const QPoint onAction = action->mapTo(&page, action->rect().center());
  target = page.childAt(onAction);
  // The opposite case: letting clicks through has to end at the fade and not take in the bar's
  // buttons.
  EXPECT_EQ(target, action);
  if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&page, onAction));
  EXPECT_EQ(barClicks, 1);
  // Wide pages keep the bar at 960, centred.
  page.resize(1400, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->width(), StudioActionBar::maximumWidth);
  // Both centres round the same way: a bar of 960 goes from 220 to 1179, with its centre at 699,
  // as is that of 0 to 1399.
  EXPECT_EQ(bar->geometry().center().x(), QRect(0, 0, 1400, 400).center().x());
}

TEST(ContentBlocksTests, EmptyAndLoadingStatesCentreAndStayStill) {
  StudioEmptyState empty(QStringLiteral("tray"), QStringLiteral("Nothing to clean"),
                         QString(30, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("leftover ")));
  empty.resize(800, 500);
  grabbed(empty);
  EXPECT_LE(empty.message()->width(), StudioEmptyState::messageWidth);
  // Taller than one line of its own font, so the long message has wrapped within the width limit
  // instead of being cut.
  EXPECT_GT(empty.message()->height(), QFontMetrics(empty.message()->font()).height());
  EXPECT_NEAR(empty.message()->geometry().center().x(), 400, 1);
  StudioLoading loading(QStringLiteral("Loading"));
  loading.resize(400, 300);
  grabbed(loading);
  EXPECT_TRUE(loading.spinner()->isVisible());
  EXPECT_FALSE(loading.spinner()->spinning());  // reduced motion: still
  EXPECT_NEAR(loading.spinner()->geometry().center().x(), 200, 1);
  // Caller's text is never read as markup.
  StudioText text(QStringLiteral("<b>x</b>"), QFont(), Studio::ink);
  EXPECT_EQ(text.shownText(), QStringLiteral("<b>x</b>"));
  IconTile tile(QStringLiteral("checkmark"), StudioTone::green, 44);
  EXPECT_EQ(tile.size(), QSize(44, 44));
  EXPECT_TRUE(tile.testAttribute(Qt::WA_TransparentForMouseEvents));
  // The point is in the middle column but near the top, to read the fill and not the symbol. The
  // fill is translucent, hence the blend with the ground.
  EXPECT_TRUE(
      colorNear(grabbed(tile).pixelColor(22, 4), onGround(Studio::color(StudioTone::green, IconTile::fillOpacity)), 3));
}

}  // namespace
}  // namespace lanternwick
