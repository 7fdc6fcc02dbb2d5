#include "Lanternwick/DesignSystem/LevelBars.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/LoopingMotion.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The order in which a widget and its ancestors were last painted (the
// window system's paints; a test's own drawings pause it).
class PaintOrder final : public QObject {
 public:
  explicit PaintOrder(QWidget* widget) : widget_(widget) { qApp->installEventFilter(this); }
  ~PaintOrder() override { qApp->removeEventFilter(this); }

  bool paused = false;
  int widgetLast = 0;
  int ancestorLast = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (paused || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    if (watched == widget_) {
      widgetLast = ++sequence_;
    } else if (static_cast<QWidget*>(watched)->isAncestorOf(widget_)) {
      ancestorLast = ++sequence_;
    }
    return false;
  }

 private:
  QWidget* widget_;
  int sequence_ = 0;
};

// Waits until `frames()` frames were delivered, and at least `least` has
// passed, however slowly a busy machine delivers them (a minute at most);
// gives the seconds it waited, or nothing when the frames never came.
std::optional<double> waitForFrames(const std::function<int()>& frames, int count,
                                    std::chrono::milliseconds least = std::chrono::milliseconds(500)) {
  QElapsedTimer clock;
  clock.start();
  const bool came = QTest::qWaitFor([&] { return frames() >= count && clock.elapsed() >= least.count(); }, 60'000);
  if (!came) return std::nullopt;
  return static_cast<double>(clock.elapsed()) / 1000.0;
}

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
};

const Animated animatedWidgets[] = {
    {"live dot", [] { return new LiveDot(StudioTone::green, true); },
     [](QWidget* widget) {
       return static_cast<LiveDot*>(widget)->pinging();
     }},
    {"level bars", [] { return new LevelBars([] { return Studio::color(Studio::accent); }); },
     [](QWidget* widget) {
       return static_cast<LevelBars*>(widget)->running();
     }},
    {"spinner", [] { return new StudioSpinner(16); },
     [](QWidget* widget) {
       return static_cast<StudioSpinner*>(widget)->spinning();
     }},
};

TEST(LoopingMotionTests, AFrameRepaintsTheAnimatedWidgetAloneNeverTheCardItsShadowOrThePage) {
  ScopedMotion motion;
  for (const Animated& each : animatedWidgets) {
    SCOPED_TRACE(each.name);
    CardScene scene(each.make());
    ASSERT_TRUE(scene.show());
    ASSERT_TRUE(each.running(scene.animated));
    EventCounter counter;
    const std::optional<double> seconds = waitForFrames([&] { return counter.paints[scene.animated]; }, 3);
    ASSERT_TRUE(seconds.has_value()) << "the animation ran";
    const int frames = counter.paints[scene.animated];
    // A calm rate, well under the screen's: at most the shared clock's rate
    // over the time the frames took, and a frame of timer slack.
    EXPECT_LE(frames, static_cast<int>(LoopingMotion::framesPerSecond * *seconds) + 2);
    EXPECT_TRUE(QRegion(scene.animated->rect()).contains(counter.painted[scene.animated].boundingRect()));
    for (const auto& [object, count] : counter.paints) {
      if (object == scene.animated) continue;
      EXPECT_EQ(count, 0) << object->metaObject()->className() << " repainted beneath the animation";
    }
    EXPECT_EQ(counter.paints[scene.card], 0);
    EXPECT_EQ(counter.paints[scene.column], 0) << "the card's shadow was painted again";
  }
}

// Every motion in a window steps on one shared tick and reads one time: dots
// that began at different moments ping in step, and with level bars and a
// spinner they repaint together, so the window is drawn at most once a
// tick, never once for each of them.
TEST(LoopingMotionTests, MotionsInAWindowStepTogetherSoItIsDrawnAtMostOnceATick) {
  ScopedMotion motion;
  auto* group = new QWidget;
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  std::vector<QWidget*> moving;
  for (const Animated& each : animatedWidgets) moving.push_back(each.make());
  for (QWidget* each : moving) row->addWidget(each);
  auto* later = new QWidget;  // a dot that comes a little after the others
  later->setFixedSize(LiveDot(StudioTone::green, false).sizeHint());
  row->addWidget(later);
  CardScene scene(group);
  ASSERT_TRUE(scene.show());
  QTest::qWait(130);
  auto* dot = new LiveDot(StudioTone::accent, true, 1.0, later);
  dot->show();
  moving.push_back(dot);
  QTest::qWait(100);
  class Frames final : public QObject {
   public:
    explicit Frames(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~Frames() override { qApp->removeEventFilter(this); }
    int drawn = 0;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::UpdateRequest && watched == window_) ++drawn;
      return false;
    }

   private:
    QWidget* window_;
  } frames(&scene.window);
  EventCounter counter;
  const std::optional<double> seconds =
      waitForFrames([&] { return frames.drawn; }, 12, std::chrono::milliseconds(2000));
  ASSERT_TRUE(seconds.has_value()) << "the window was drawn again";
  for (QWidget* each : moving) EXPECT_GT(counter.paints[each], 0) << each->metaObject()->className() << " never moved";
  EXPECT_LE(frames.drawn, static_cast<int>(LoopingMotion::framesPerSecond * *seconds) + 2)
      << "drawn " << frames.drawn << " times in " << *seconds << " s";
  // The two pings, one begun later, ring out together.
  EXPECT_EQ(static_cast<LiveDot*>(moving[0])->pingPhase(), dot->pingPhase());
}

// A frame only where something moves: a ping's ring slows to a crawl as it
// fades, and each repaint of the dot shows it grown by a step the eye can
// tell (half a pixel of radius), never the same ring again.
TEST(LoopingMotionTests, APingRepaintsItsDotOnlyWhenTheRingGrewByAStepThatShows) {
  ScopedMotion motion;
  auto* dot = new LiveDot(StudioTone::green, true);
  CardScene scene(dot);
  ASSERT_TRUE(scene.show());
  std::vector<double> phases;
  class PhaseRecorder final : public QObject {
   public:
    PhaseRecorder(LiveDot* watched, std::vector<double>& into) : dot_(watched), into_(into) {
      dot_->installEventFilter(this);
    }

   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) into_.push_back(dot_->pingPhase());
      return false;
    }

   private:
    LiveDot* dot_;
    std::vector<double>& into_;
  } recorder(dot, phases);
  // Two pings and a little more, so a whole one lies within.
  ASSERT_TRUE(waitForFrames([&] { return static_cast<int>(phases.size()); }, 3, std::chrono::milliseconds(4000)));
  const double ringGrowth = 2.8 - 1.0;  // times the dot's frame, across
  int steps = 0;
  for (std::size_t index = 1; index < phases.size(); ++index) {
    const double moved = phases[index] - phases[index - 1];
    if (moved < 0) continue;  // the next ping began
    ++steps;
    EXPECT_GE(moved * ringGrowth * LiveDot::frame / 2, 0.5 - 1e-9)
        << "the ring grew by " << moved * ringGrowth * LiveDot::frame / 2 << " px at phase " << phases[index];
  }
  EXPECT_GT(steps, 0);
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
  ASSERT_TRUE(waitForFrames([&] { return paints[first]; }, 3).has_value()) << "the dots pinged";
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
      {"card selected",
       [](CardScene& scene) {
         scene.card->setSelected(true);
       }},
      {"appearance switched",
       [](CardScene&) {
         Appearance::shared().setMode(AppearanceMode::dark);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ScopedAppearance light(false);
    CardScene scene(new LiveDot(StudioTone::green, true));
    ASSERT_TRUE(scene.show());
    EventCounter counter;
    auto framesAfter = [&](int count) {
      const int from = counter.paints[scene.animated];
      return waitForFrames([&] { return counter.paints[scene.animated] - from; }, count, std::chrono::milliseconds(0))
          .has_value();
    };
    ASSERT_TRUE(framesAfter(3));
    auto* looping = scene.animated->findChild<LoopingMotion*>();
    ASSERT_NE(looping, nullptr);
    const quint64 before = looping->beneathVersion();
    const QRect dot(scene.animated->mapTo(&scene.window, QPoint(0, 0)), scene.animated->size());
    const QRect inner = dot.adjusted(3, 3, -3, -3);  // the ring reaches no further
    // Paints the test's own drawings send are left out of the order.
    PaintOrder order(scene.animated);
    auto fresh = [&] {
      order.paused = true;
      QImage image = scene.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
      order.paused = false;
      return image;
    };
    auto differing = [&](const QImage& a, const QImage& b) {
      int count = 0;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
          if (!inner.contains(x, y)) count += a.pixel(x, y) != b.pixel(x, y);
      return count;
    };
    const QImage unchanged = fresh();
    change.apply(scene);
    // The change's own transition is over once it shows and two fresh
    // drawings a few frames apart agree around the dot (counted in frames
    // delivered, so a busy machine only makes it slower; a transition whose
    // first step comes late is not taken for one that ended).
    QImage settled = unchanged;
    for (int round = 0;; ++round) {
      ASSERT_LT(round, 200) << "the change's transition never ended";
      ASSERT_TRUE(framesAfter(3));
      const QImage next = fresh();
      if (differing(unchanged, next) != 0 && differing(settled, next) == 0) break;
      settled = next;
    }
    // Then the first frame of the animation after the last paint of what
    // lies beneath: the backdrop was drawn again for it, and what it shows
    // around the dot is what lies beneath now. (Waiting longer could let a
    // stale backdrop be drawn again for some other reason.)
    for (int round = 0; order.ancestorLast >= order.widgetLast; ++round) {
      ASSERT_LT(round, 200) << "the animation never painted after what lies beneath";
      ASSERT_TRUE(framesAfter(1));
    }
    EXPECT_NE(looping->beneathVersion(), before) << "what lies beneath was never drawn again";
    const QImage shown =
        scene.window.screen()->grabWindow(scene.window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), settled.size());
    // A pixel of what lay beneath before the change: the window still shows
    // the old picture where a fresh drawing shows the new one. (Where the
    // dot's glow reaches past its ring, the window and the fresh drawing may
    // be a frame of the glow apart; neither shows the old picture there.)
    const QImage now = fresh();
    int stale = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (!inner.contains(x, y))
          stale += shown.pixel(x, y) == unchanged.pixel(x, y) && now.pixel(x, y) != unchanged.pixel(x, y);
    EXPECT_EQ(stale, 0) << "pixels of what lay beneath before the change";
    // The fresh drawing has the change at all (the test sees something).
    EXPECT_NE(settled.pixel(dot.topLeft()), QColor(Qt::black).rgb());
  }
}

TEST(LoopingMotionTests, AnimationsStopWhileTheirWindowIsHiddenOrTheyAreNotShown) {
  ScopedMotion motion;
  struct Case {
    const char* name;
    std::function<void(CardScene&)> hide;
  };
  const Case cases[] = {
      {"window hidden",
       [](CardScene& scene) {
         scene.window.hide();
       }},
      {"window minimised",
       [](CardScene& scene) {
         scene.window.showMinimized();
       }},
      {"card hidden",
       [](CardScene& scene) {
         scene.card->hide();
       }},
      {"widget hidden",
       [](CardScene& scene) {
         scene.animated->hide();
       }},
      {"scrolled out of view",
       [](CardScene& scene) {
         scene.scroll->verticalScrollBar()->setValue(scene.scroll->verticalScrollBar()->maximum());
       }},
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
