#include "Lanternwick/DesignSystem/LoopingMotion.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace lanternwick {
namespace {

// One timer for every running motion, ticking at the one rate they all
// step at, and one time they all read their phase from (that of the last
// tick): motions of one rhythm move in step, a tick lets each repaint what
// moved, so their repaints land in one frame of the window and the window is
// drawn at most once a tick, however many motions it shows.
class FrameClock final : public QObject {
 public:
  static FrameClock& shared() {
    static QPointer<FrameClock> clock;
    if (!clock) clock = new FrameClock(qApp);
    return *clock;
  }
  // Milliseconds since the clock began, as of the last tick.
  qint64 now() const { return now_; }
  void add(LoopingMotion* motion, std::function<void()> tick) {
    ticks_.push_back({motion, std::move(tick)});
    if (timer_.isActive()) return;
    now_ = time_.elapsed();
    timer_.start(static_cast<int>(std::lround(1000.0 / LoopingMotion::framesPerSecond)));
  }
  void remove(LoopingMotion* motion) {
    std::erase_if(ticks_, [motion](const Tick& each) { return each.motion == motion; });
    if (ticks_.empty()) timer_.stop();
  }

 private:
  struct Tick {
    LoopingMotion* motion;
    std::function<void()> call;
  };

  explicit FrameClock(QObject* parent) : QObject(parent) {
    time_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
      now_ = time_.elapsed();
      // A tick may stop its motion (or another), so each is looked up again.
      ticking_.clear();
      for (const Tick& each : ticks_) ticking_.push_back(each.motion);
      for (LoopingMotion* motion : ticking_) {
        const auto found = std::ranges::find(ticks_, motion, &Tick::motion);
        if (found != ticks_.end()) found->call();
      }
    });
  }
  QElapsedTimer time_;
  qint64 now_ = 0;
  QTimer timer_;
  std::vector<Tick> ticks_;
  std::vector<LoopingMotion*> ticking_;
};

}  // namespace

LoopingMotion::LoopingMotion(QWidget* widget, Options options, std::function<QRegion()> area)
    : QObject(widget), widget_(widget), options_(std::move(options)), area_(std::move(area)), backdrop_(widget) {
  widget_->installEventFilter(this);
  connect(&Appearance::shared(), &Appearance::reduceMotionChanged, this, [this] {
    update();
    widget_->update();
  });
}

LoopingMotion::~LoopingMotion() {
  if (running_) FrameClock::shared().remove(this);
}

void LoopingMotion::setWanted(bool wanted) {
  wanted_ = wanted;
  update();
}

qint64 LoopingMotion::elapsed() const { return running_ ? FrameClock::shared().now() : pausedAt_; }

double LoopingMotion::phaseAt(qint64 milliseconds) const {
  const qint64 period = std::max(1, options_.periodMilliseconds);
  const qint64 loop = milliseconds / period;
  double progress = static_cast<double>(milliseconds % period) / static_cast<double>(period);
  if (options_.backAndForth && loop % 2 == 1) progress = 1 - progress;
  double value = options_.curve.valueForProgress(progress);
  if (options_.steps > 0) value = std::floor(value * options_.steps) / options_.steps;
  return value;
}

double LoopingMotion::phase() const { return phaseAt(elapsed()); }

void LoopingMotion::update() {
  // The window is looked up each time: the widget may have moved to another.
  QWindow* window = widget_->window()->windowHandle();
  if (window != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
  }
  watchAncestors();
  const bool minimised = widget_->window()->windowState().testFlag(Qt::WindowMinimized);
  // Shown but with nothing of it left inside its ancestors (scrolled out of
  // the page, or in a section closed to no height) is not seen either.
  const bool seen = widget_->isVisible() && !widget_->visibleRegion().isEmpty();
  const bool run = wanted_ && !motionReduced() && seen && !obscured_ && !minimised;
  if (run == running_) return;
  if (run) {
    running_ = true;
    FrameClock::shared().add(this, [this] { frame(); });
  } else {
    pausedAt_ = elapsed();
    running_ = false;
    FrameClock::shared().remove(this);
  }
  backdrop_.setOn(running_);
}

void LoopingMotion::watchAncestors() {
  std::size_t index = 0;
  bool same = true;
  for (QWidget* each = widget_->parentWidget(); each; each = each->isWindow() ? nullptr : each->parentWidget()) {
    same = same && index < ancestors_.size() && ancestors_[index] == each;
    ++index;
  }
  if (same && index == ancestors_.size()) return;
  for (const QPointer<QWidget>& each : ancestors_)
    if (each) each->removeEventFilter(this);
  ancestors_.clear();
  for (QWidget* each = widget_->parentWidget(); each; each = each->isWindow() ? nullptr : each->parentWidget()) {
    each->installEventFilter(this);
    ancestors_.emplace_back(each);
  }
}

void LoopingMotion::frame() {
  const double phase = phaseAt(elapsed());
  if (phase == lastPhase_) return;
  lastPhase_ = phase;
  if (area_) {
    widget_->update(area_());
  } else {
    widget_->update();
  }
}

bool LoopingMotion::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
      // A spontaneous hide is the window system's (minimised); the widget
      // stays "visible" to Qt meanwhile.
      if (watched == widget_ && event->spontaneous()) obscured_ = event->type() == QEvent::Hide;
      update();
      break;
    case QEvent::Expose:
      if (watched == window_) {
        obscured_ = !window_->isExposed();
        update();
      }
      break;
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
    case QEvent::Move:  // the widget or an ancestor: a page scrolled, a section closed
    case QEvent::Resize: update(); break;
    default: break;
  }
  return false;
}

}  // namespace lanternwick
