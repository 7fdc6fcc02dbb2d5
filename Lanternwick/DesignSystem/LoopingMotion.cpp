#include "Lanternwick/DesignSystem/LoopingMotion.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace lanternwick {
namespace {

// One timer for every running motion, so their repaints land in one frame.
// It ticks as often as the fastest running motion asks, and never faster
// than the screen refreshes.
class FrameClock final : public QObject {
 public:
  static FrameClock& shared() {
    static QPointer<FrameClock> clock;
    if (!clock) clock = new FrameClock(qApp);
    return *clock;
  }
  void add(LoopingMotion* motion, int framesPerSecond, std::function<void()> tick) {
    ticks_.push_back({motion, framesPerSecond, std::move(tick)});
    retime();
  }
  void remove(LoopingMotion* motion) {
    std::erase_if(ticks_, [motion](const Tick& each) { return each.motion == motion; });
    retime();
  }

 private:
  struct Tick {
    LoopingMotion* motion;
    int framesPerSecond;
    std::function<void()> call;
  };

  explicit FrameClock(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
      // A tick may stop its motion (or another), so each is looked up again.
      ticking_.clear();
      for (const Tick& each : ticks_) ticking_.push_back(each.motion);
      for (LoopingMotion* motion : ticking_) {
        const auto found = std::ranges::find(ticks_, motion, &Tick::motion);
        if (found != ticks_.end()) found->call();
      }
    });
  }
  void retime() {
    if (ticks_.empty()) {
      timer_.stop();
      return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenRate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    int wanted = 1;
    for (const Tick& each : ticks_) wanted = std::max(wanted, each.framesPerSecond);
    const int interval = static_cast<int>(std::ceil(1000.0 / std::min(screenRate, static_cast<double>(wanted))));
    if (timer_.isActive() && timer_.interval() == interval) return;
    timer_.start(interval);
  }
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

void LoopingMotion::restart() {
  banked_ = 0;
  nextFrame_ = 0;
  lastPhase_ = -1;
  if (running_) clock_.restart();
}

qint64 LoopingMotion::elapsed() const { return banked_ + (running_ ? clock_.elapsed() : 0); }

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
    clock_.restart();
    running_ = true;
    nextFrame_ = static_cast<double>(banked_);
    FrameClock::shared().add(this, std::max(1, options_.framesPerSecond), [this] { frame(); });
  } else {
    banked_ += clock_.elapsed();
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
  const qint64 now = elapsed();
  // Frames fall due at the motion's own rate on a clock that may tick
  // faster; a tick a little early (timers jitter) still counts.
  const double interval = 1000.0 / std::max(1, options_.framesPerSecond);
  if (static_cast<double>(now) < nextFrame_ - 4) return;
  nextFrame_ = std::max(nextFrame_ + interval, static_cast<double>(now));
  const double phase = phaseAt(now);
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
