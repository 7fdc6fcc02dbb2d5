#include "Lanternwick/DesignSystem/LevelBars.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <string>

namespace lanternwick {
namespace {

// Motion on for a scope (the test program runs with reduced motion).
class ScopedMotion {
 public:
  ScopedMotion() { Appearance::shared().setReduceMotion(false); }
  ~ScopedMotion() { Appearance::shared().setReduceMotion(true); }
  ScopedMotion(const ScopedMotion&) = delete;
  ScopedMotion& operator=(const ScopedMotion&) = delete;
};

// Counts what the application delivers over a while: paint events per
// object (and the area they cover) and the ticks of timers.
class EventCounter final : public QObject {
 public:
  EventCounter() { qApp->installEventFilter(this); }
  ~EventCounter() override { qApp->removeEventFilter(this); }

  std::map<const QObject*, int> paints;
  std::map<const QObject*, QRegion> painted;
  int timers = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints[watched];
      painted[watched] += static_cast<QPaintEvent*>(event)->region();
    } else if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched)) {
      ++timers;  // Qt's own housekeeping (the font cache's) isn't a QTimer
    }
    return false;
  }
};

// A window on the ground colour with a page that scrolls: a page column
// holding a card (which casts its shadow into the column) and a long block
// below it; inside the card, the animated widget beside a label-sized block.
struct CardScene {
  explicit CardScene(QWidget* moving) : animated(moving) {
    window.setAutoFillBackground(true);
    QPalette ground = window.palette();
    ground.setColor(QPalette::Window, Studio::color(Studio::ground));
    window.setPalette(ground);
    content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(animated);
    auto* text = new QWidget;
    text->setFixedSize(120, 20);
    row->addWidget(text);
    row->addStretch();
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    card = new StudioCard(content);
    layout->addWidget(card);
    auto* below = new QWidget;
    below->setFixedSize(10, 800);
    layout->addWidget(below);
    column = new StudioColumn(holder, 20, 36);
    scroll = pageScrollArea(column, &window);
    window.resize(420, 240);
    scroll->resize(window.size());
  }
  bool show() {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QTest::qWait(100);  // the first paints settle
    return true;
  }

  QWidget window;
  QWidget* animated;
  QWidget* content;
  StudioCard* card;
  StudioColumn* column;
  QScrollArea* scroll;
};

struct Animated {
  const char* name;
  std::function<QWidget*()> make;
  std::function<bool(QWidget*)> running;
  int framesPerSecond;  // the calm rate the motion keeps to
};

const Animated animatedWidgets[] = {
    {"live dot", [] { return new LiveDot(StudioTone::green, true); },
     [](QWidget* widget) { return static_cast<LiveDot*>(widget)->pinging(); }, 20},
    {"level bars", [] { return new LevelBars([] { return Studio::color(Studio::accent); }); },
     [](QWidget* widget) { return static_cast<LevelBars*>(widget)->running(); }, 20},
    {"spinner", [] { return new StudioSpinner(16); },
     [](QWidget* widget) { return static_cast<StudioSpinner*>(widget)->spinning(); }, 12},
};

TEST(LoopingMotionTests, AFrameRepaintsTheAnimatedWidgetAloneNeverTheCardItsShadowOrThePage) {
  ScopedMotion motion;
  for (const Animated& each : animatedWidgets) {
    SCOPED_TRACE(each.name);
    CardScene scene(each.make());
    ASSERT_TRUE(scene.show());
    ASSERT_TRUE(each.running(scene.animated));
    EventCounter counter;
    QTest::qWait(500);
    const int frames = counter.paints[scene.animated];
    EXPECT_GE(frames, 3) << "the animation ran";
    // A calm rate, well under the screen's: at most its own rate, and a frame
    // of timer slack.
    EXPECT_LE(frames, each.framesPerSecond / 2 + 2);
    EXPECT_TRUE(QRegion(scene.animated->rect()).contains(counter.painted[scene.animated].boundingRect()));
    for (const auto& [object, count] : counter.paints) {
      if (object == scene.animated) continue;
      EXPECT_EQ(count, 0) << object->metaObject()->className() << " repainted beneath the animation";
    }
    EXPECT_EQ(counter.paints[scene.card], 0);
    EXPECT_EQ(counter.paints[scene.column], 0) << "the card's shadow was painted again";
  }
}

// Motions side by side (a dot beside a dot) share their ancestors: drawing
// one's backdrop paints them around the other, which is no change beneath
// either, so neither draws its backdrop again and no ancestor is painted.
TEST(LoopingMotionTests, MotionsSideBySideLeaveEachOthersBackdropsAlone) {
  ScopedMotion motion;
  auto* pair = new QWidget;
  auto* row = new QHBoxLayout(pair);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* first = new LiveDot(StudioTone::green, true);
  auto* second = new LiveDot(StudioTone::accent, true);
  row->addWidget(first);
  row->addWidget(second);
  CardScene scene(pair);
  ASSERT_TRUE(scene.show());
  ASSERT_TRUE(first->pinging() && second->pinging());
  QTest::qWait(200);
  // Watched on the widgets themselves: a paint sent by a backdrop's drawing
  // counts as much as one from the window.
  std::map<const QObject*, int> paints;
  struct Watcher final : QObject {
    explicit Watcher(std::map<const QObject*, int>& into) : counts(into) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++counts[watched];
      return false;
    }
    std::map<const QObject*, int>& counts;
  } watcher(paints);
  std::vector<QWidget*> ancestors;
  for (QWidget* each = pair; each; each = each->parentWidget()) {
    each->installEventFilter(&watcher);
    ancestors.push_back(each);
  }
  first->installEventFilter(&watcher);
  QTest::qWait(500);
  EXPECT_GE(paints[first], 3) << "the dots pinged";
  for (QWidget* each : ancestors)
    EXPECT_EQ(paints[each], 0) << each->metaObject()->className() << " painted beneath the dots";
}

// What the window shows is its backing store: over the frames of an
// animation it must match a fresh drawing of the window around the animated
// widget and in the corners of its own square, where only what lies beneath
// shows, after the card beneath changed (selected) and the appearance switched.
TEST(LoopingMotionTests, WhatLiesBeneathAnAnimationFollowsTheCardAndTheAppearance) {
  ScopedMotion motion;
  struct Change {
    const char* name;
    std::function<void(CardScene&)> apply;
  };
  const Change changes[] = {
      {"card selected", [](CardScene& scene) { scene.card->setSelected(true); }},
      {"appearance switched", [](CardScene&) { Appearance::shared().setMode(AppearanceMode::dark); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ScopedAppearance light(false);
    CardScene scene(new LiveDot(StudioTone::green, true));
    ASSERT_TRUE(scene.show());
    QTest::qWait(150);
    change.apply(scene);
    QTest::qWait(400);  // the change's own transition, and frames after it
    const QImage shown =
        scene.window.screen()->grabWindow(scene.window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = scene.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), fresh.size());
    const QRect dot(scene.animated->mapTo(&scene.window, QPoint(0, 0)), scene.animated->size());
    const QRect inner = dot.adjusted(3, 3, -3, -3);  // the ring reaches no further
    int stale = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (!inner.contains(x, y)) stale += shown.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(stale, 0) << "pixels of what lay beneath before the change";
    // The fresh drawing has the change at all (the test sees something).
    EXPECT_NE(fresh.pixel(dot.topLeft()), QColor(Qt::black).rgb());
  }
}

TEST(LoopingMotionTests, AnimationsStopWhileTheirWindowIsHiddenOrTheyAreNotShown) {
  ScopedMotion motion;
  struct Case {
    const char* name;
    std::function<void(CardScene&)> hide;
  };
  const Case cases[] = {
      {"window hidden", [](CardScene& scene) { scene.window.hide(); }},
      {"window minimised", [](CardScene& scene) { scene.window.showMinimized(); }},
      {"card hidden", [](CardScene& scene) { scene.card->hide(); }},
      {"widget hidden", [](CardScene& scene) { scene.animated->hide(); }},
      {"scrolled out of view",
       [](CardScene& scene) { scene.scroll->verticalScrollBar()->setValue(scene.scroll->verticalScrollBar()->maximum()); }},
  };
  for (const Animated& each : animatedWidgets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(each.name) + ", " + c.name);
      CardScene scene(each.make());
      ASSERT_TRUE(scene.show());
      ASSERT_TRUE(each.running(scene.animated));
      c.hide(scene);
      QTest::qWait(50);  // what the hiding itself repaints
      EXPECT_FALSE(each.running(scene.animated));
      EventCounter counter;
      QTest::qWait(300);
      EXPECT_EQ(counter.timers, 0) << "a frame clock still ticking";
      EXPECT_EQ(counter.paints[scene.animated], 0);
    }
  }
}

}  // namespace
}  // namespace lanternwick
