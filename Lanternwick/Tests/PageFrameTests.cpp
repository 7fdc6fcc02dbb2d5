#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioStyle.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QGraphicsEffect>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lanternwick {
namespace {

// A fixed-size block for the column and the cards.
QWidget* block(int width, int height) {
  auto* widget = new QWidget;
  widget->setFixedSize(width, height);
  return widget;
}

TEST(PageFrameTests, HeaderIs76HighWithOrWithoutSubtitleAndKeepsTheCentreInTheMiddle) {
  for (const QString& subtitle : {QStringLiteral("3 servers"), QString()}) {
    SCOPED_TRACE(subtitle.toStdString());
    auto* centre = block(120, 30);
    StudioHeader header(QString(60, QLatin1Char('W')), subtitle, centre, {block(300, 32)});
    header.resize(1000, 76);
    grabbed(header);
    EXPECT_EQ(header.sizeHint().height(), 76);
    EXPECT_EQ(header.subtitleRect().height(), QFontMetricsF(Studio::font(12, StudioWeight::regular)).height());
    // Wide title and actions overlap the centre piece rather than push it.
    EXPECT_NEAR(centre->geometry().center().x(), header.contentRect().center().x(), 1);
    EXPECT_EQ(centre->geometry().top(), (76 - 30) / 2);
  }
}

// The subtitle is painted, not a label, so assistive tools read it from the
// header's description, which follows every change.
TEST(PageFrameTests, HeaderDescribesItselfWithItsSubtitle) {
  StudioHeader header(QStringLiteral("Disk"), QStringLiteral("Scanning\u2026"), nullptr, {});
  EXPECT_EQ(header.accessibleName(), QStringLiteral("Disk"));
  EXPECT_EQ(header.accessibleDescription(), QStringLiteral("Scanning\u2026"));
  header.setSubtitle(QStringLiteral("Scanned in 4.3s"));
  EXPECT_EQ(header.accessibleDescription(), QStringLiteral("Scanned in 4.3s"));
}

// On a window wider than 960 and its margins, the title, the hairline and
// the column's content all start at the same left edge.
TEST(PageFrameTests, TitleHairlineAndColumnShareTheLeftEdge) {
  for (const int width : {1400, 960, 700}) {
    SCOPED_TRACE(width);
    auto* content = block(300, 80);
    StudioPage page(QStringLiteral("Servers"), QStringLiteral("2 left behind"), new StudioColumn(content, 20, 36));
    page.resize(width, 400);
    const QImage image = grabbed(page);
    const int expectedLeft = (width - std::min(width, 960)) / 2 + 28;
    EXPECT_EQ(page.header()->titleRect().left(), expectedLeft);
    EXPECT_EQ(content->mapTo(&page, QPoint(0, 0)), QPoint(expectedLeft, 76 + 20));
    // The hairline's first pixel is at the same edge, in lineStrong.
    const QColor ground = Studio::color(Studio::ground);
    EXPECT_EQ(image.pixelColor(expectedLeft - 1, 75), ground);
    EXPECT_TRUE(
        colorNear(image.pixelColor(expectedLeft, 75), Studio::over(Studio::color(Studio::lineStrong), ground), 2));
    EXPECT_EQ(image.pixelColor(expectedLeft, 74), ground);
  }
  StudioColumn disk(block(100, 50), 20, 120);
  EXPECT_EQ(disk.heightForWidth(800), 20 + 50 + 120);
}

// Content taller than the page shows the scroll bar, and the column still
// starts at the title's edge rather than half the bar's width to its left.
TEST(PageFrameTests, AScrollBarLeavesTheColumnOnTheHeadersEdge) {
  for (const int width : {1400, 960, 700}) {
    SCOPED_TRACE(width);
    auto* content = block(300, 2000);
    auto* scroll = pageScrollArea(new StudioColumn(content, 20, 36));
    StudioPage page(QStringLiteral("Servers"), QString(), scroll);
    page.resize(width, 400);
    grabbed(page);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(content->mapTo(&page, QPoint(0, 0)).x(), page.header()->titleRect().left());
  }
}

// The scroll bar is slim, without arrow buttons or a groove: only its
// handle, in ink3, where the content is.
TEST(PageFrameTests, ScrollBarIsASlimHandleWithoutArrows) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ScopedAppearance appearance(dark);
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(100);
    bar.resize(bar.sizeHint().width(), 200);
    EXPECT_EQ(bar.width(), StudioStyle::scrollBarExtent);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 100;
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
      EXPECT_TRUE(bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty());
    }
    const QColor ground = Studio::color(Studio::ground);
    const QColor handle = Studio::over(Studio::color(Studio::ink3, 0.45), ground);
    // The handle is half the bar: at the top, then at the bottom.
    EXPECT_TRUE(colorNear(pixelAt(bar, {5, 10}), handle, 3));
    EXPECT_EQ(pixelAt(bar, {5, 197}), ground);
    EXPECT_EQ(pixelAt(bar, {0, 50}), ground) << "the handle is slimmer than the bar";
    bar.setValue(100);
    EXPECT_EQ(pixelAt(bar, {5, 2}), ground) << "no arrow button at the top";
    EXPECT_TRUE(colorNear(pixelAt(bar, {5, 190}), handle, 3));
  }
}

TEST(PageFrameTests, CardRadiusBorderAndSelection) {
  struct Case {
    const char* name;
    bool selected;
    bool hovering;
    double borderWidth;
    QColor (*border)();
  };
  const Case cases[] = {
      {"rest", false, false, 1,
       [] {
         return Studio::color(Studio::line);
       }},
      {"hovered", false, true, 1,
       [] {
         return Studio::color(Studio::lineStrong);
       }},
      {"selected", true, false, 1.5,
       [] {
         return Studio::color(Studio::ink, 0.55);
       }},
      {"selected and hovered", true, true, 1.5,
       [] {
         return Studio::color(Studio::ink, 0.55);
       }},
  };
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      StudioCard card(block(200, 100), 16, 0);
      card.setSelected(c.selected);
      card.setHovering(c.hovering);
      const QImage image = grabbed(card);
      EXPECT_EQ(card.cardRect(), QRectF(0, 0, 200, 100));
      const QColor surface =
          Studio::over(Studio::color(Studio::ink, c.selected ? 0.04 : 0), Studio::color(Studio::surface));
      // The left edge at mid-height: the border's first column over the surface.
      EXPECT_TRUE(colorNear(image.pixelColor(0, 50), Studio::over(c.border(), surface), 3));
      if (c.borderWidth > 1) {
        EXPECT_NE(image.pixelColor(1, 50), surface);
      } else {
        EXPECT_TRUE(colorNear(image.pixelColor(1, 50), surface, 1));
      }
      EXPECT_TRUE(colorNear(image.pixelColor(100, 50), surface, 1));
      // Radius 16: the corner pixel lies outside the shape; 16 in, the edge is straight.
      EXPECT_TRUE(colorNear(image.pixelColor(1, 1), Studio::color(Studio::ground), 3));
      EXPECT_TRUE(colorNear(image.pixelColor(0, 16), Studio::over(c.border(), surface), 20));
    }
  }
}

TEST(PageFrameTests, CardShadowDeepensUnderThePointerInsideAColumn) {
  ScopedAppearance dark(true);
  const auto shadowBelow = [](bool hovering) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new StudioCard(block(200, 60));
    card->setHovering(hovering);
    layout->addWidget(card);
    layout->addStretch();
    StudioColumn column(holder, 20, 36);
    column.resize(400, 200);
    const QImage image = grabbed(column);
    const QPoint below = card->mapTo(&column, QPoint(100, 60 + 8));
    return qGray(image.pixel(below));
  };
  const int ground = qGray(Studio::color(Studio::ground).rgb());
  const int resting = shadowBelow(false), hovered = shadowBelow(true);
  EXPECT_LT(resting, ground);
  EXPECT_LT(hovered, resting);
}

// What the window shows is its backing store, which only dirty areas are
// painted into: a card that goes must leave nothing of its shadow there,
// whichever way it goes. The store is compared with a fresh drawing.
TEST(PageFrameTests, ACardThatGoesLeavesNoShadowBehind) {
  struct Case {
    const char* name;
    std::function<void(QWidget* card, QWidget* box)> remove;
  };
  const Case cases[] = {
      {"deleted",
       [](QWidget* card, QWidget*) {
         delete card;
       }},
      {"hidden",
       [](QWidget* card, QWidget*) {
         card->hide();
       }},
      {"its box deleted",
       [](QWidget*, QWidget* box) {
         delete box;
       }},
      {"its box hidden",
       [](QWidget*, QWidget* box) {
         box->hide();
       }},
      {"moved up",
       [](QWidget* card, QWidget*) {
         card->move(card->pos() - QPoint(0, 30));
       }},
  };
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? ", dark" : ", light"));
      QWidget window;
      window.setAutoFillBackground(true);
      QPalette ground = window.palette();
      ground.setColor(QPalette::Window, Studio::color(Studio::ground));
      window.setPalette(ground);
      auto* holder = new QWidget;
      auto* layout = new QVBoxLayout(holder);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(40);
      layout->addWidget(new StudioCard(block(300, 60)));
      // The second card sits in a box of its own size, as a list's row does.
      auto* box = new QWidget;
      auto* boxLayout = new QVBoxLayout(box);
      boxLayout->setContentsMargins(0, 0, 0, 0);
      auto* card = new StudioCard(block(300, 60));
      boxLayout->addWidget(card);
      layout->addWidget(box);
      layout->addStretch();
      auto* column = new StudioColumn(holder, 20, 36, &window);
      window.resize(420, 320);
      column->resize(window.size());
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      QTest::qWait(20);
      c.remove(card, box);
      // Waits for the repaint the removal asks for, however late a busy
      // machine delivers it; pixels still stale after it never go.
      int stale = -1;  // the two pictures' sizes differ
      (void)QTest::qWaitFor(
          [&] {
            const QImage shown =
                window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            stale = -1;
            if (shown.size() != fresh.size()) return false;
            stale = 0;
            for (int y = 0; y < shown.height(); ++y)
              for (int x = 0; x < shown.width(); ++x) stale += shown.pixel(x, y) != fresh.pixel(x, y);
            return stale == 0;
          },
          5'000);
      EXPECT_EQ(stale, 0) << "pixels of an old shadow left on the page";
    }
  }
}

TEST(PageFrameTests, AppearShowsContentAtOnceWithReducedMotion) {
  QWidget holder;
  auto* content = block(50, 20);
  content->setParent(&holder);
  appear(content, 0.2);
  grabbed(holder);
  EXPECT_EQ(content->graphicsEffect(), nullptr);
  EXPECT_EQ(content->pos(), QPoint(0, 0));
  Appearance::shared().setReduceMotion(false);
  QWidget moving;
  auto* later = block(50, 20);
  later->setParent(&moving);
  appear(later, 0.2);
  grabbed(moving);
  EXPECT_NE(later->graphicsEffect(), nullptr);  // fading in, after its delay
  Appearance::shared().setReduceMotion(true);
}

}  // namespace
}  // namespace lanternwick
