/*
 * Runs an action at a click or shortcut and holds the busy look until the action reports back and
 * the minimum time has passed. Each run takes a new generation number, which the completion
 * callback carries, so a callback from an earlier run can't end a later one. The caller's busy
 * flag is kept apart from the run's own, and either one blocks a new run.
 */
#include "Lanternwick/DesignSystem/RefreshButton.hpp"

#include "Lanternwick/DesignSystem/PageShortcut.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace lanternwick {

RefreshButton::RefreshButton(const QString& title, bool isBusy, bool showsTitle, Action action, QWidget* parent)
    : QWidget(parent),
      title_(title),
      isBusy_(isBusy),
      action_(std::move(action)),
      look_(new BusyButton(title, QStringLiteral("arrow.clockwise"), showsTitle, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(look_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button()->setToolTip(plainToolTip(title_));
  connect(button(), &QAbstractButton::clicked, this, &RefreshButton::trigger);
  shortcut_ = new PageShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { trigger(); });
  updateLook();
}

// Wraps the future in an ordinary action, so both constructors share one run path.
RefreshButton::RefreshButton(const QString& title, bool isBusy, bool showsTitle, Start start, QWidget* parent)
    : RefreshButton(title, isBusy, showsTitle, Action{}, parent) {
  action_ = [this, start = std::move(start)](std::function<void()> finished) {
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before the future is set, so one that has already finished is still noticed. The
    // watcher is deleted later because its own signal is being handled here.
    connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, finished = std::move(finished)] {
      finished();
      watcher->deleteLater();
    });
    watcher->setFuture(start());
  };
}

void RefreshButton::setBusy(bool isBusy) {
  if (isBusy == isBusy_) return;
  isBusy_ = isBusy;
  updateLook();
}

void RefreshButton::trigger() {
  if (busy()) return;
  running_ = true;
  started_.start();
  const int generation = ++generation_;
  updateLook();
  // With no action the run still shows its minimum busy time.
  if (!action_) {
    finish(generation);
    return;
  }
  // The action may hold the callback longer than the button lives; the guarded pointer turns such
  // a call into nothing.
  QPointer<RefreshButton> self(this);
  action_([self, generation] {
    if (self) self->finish(generation);
  });
}

void RefreshButton::finish(int generation) {
  if (generation != generation_ || !running_) return;
  // An answer after 200 ms leaves 500 ms to wait; one after 900 ms ends the run at once.
  const qint64 remaining = minimumBusyMilliseconds - started_.elapsed();
  const auto done = [this, generation] {
    if (generation != generation_) return;
    running_ = false;
    updateLook();
    emit runFinished();
  };
  if (remaining > 0) {
    QTimer::singleShot(static_cast<int>(remaining), this, done);
  } else {
    done();
  }
}

void RefreshButton::updateLook() {
  const bool isBusy = busy();
  look_->setState(true, isBusy);
  const QString name = isBusy ? QStringLiteral("Checking") : title_;
  setAccessibleName(name);
  button()->setAccessibleName(name);
  resize(sizeHint());
  updateGeometry();
}

}  // namespace lanternwick
