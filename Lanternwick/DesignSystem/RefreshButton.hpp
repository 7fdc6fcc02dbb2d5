#pragma once

// A button that runs an asynchronous action and shows a spinner while it runs,
// for at least 0.7 s so an instant answer still reads as a check. A click or
// Ctrl+R while it runs, or while the caller says it is busy, does nothing;
// busy, it is disabled and reads "Checking". Ctrl+R belongs to its page.

#include "Lanternwick/DesignSystem/BusyButton.hpp"

#include <QElapsedTimer>
#include <QFuture>
#include <QWidget>

#include <functional>

namespace lanternwick {

class PageShortcut;

class RefreshButton final : public QWidget {
  Q_OBJECT
 public:
  // The action is handed a function to call when its work is done (from the
  // GUI thread); it may call it at once.
  using Action = std::function<void(std::function<void()> finished)>;
  static constexpr int minimumBusyMilliseconds = 700;

  RefreshButton(const QString& title, bool isBusy, bool showsTitle, Action action, QWidget* parent = nullptr);
  // The run is the work `start` begins; it is done when the future finishes.
  using Start = std::function<QFuture<void>()>;
  RefreshButton(const QString& title, bool isBusy, bool showsTitle, Start start, QWidget* parent = nullptr);

  void setBusy(bool isBusy);
  bool running() const { return running_; }
  bool busy() const { return running_ || isBusy_; }
  StudioButton* button() const { return look_->button(); }
  StudioSpinner* spinner() const { return look_->spinner(); }
  PageShortcut* shortcut() const { return shortcut_; }
  // Starts a run as a click does.
  void trigger();

  QSize sizeHint() const override { return look_->sizeHint(); }

 signals:
  void runFinished();

 private:
  void updateLook();
  void finish(int generation);

  QString title_;
  bool isBusy_;
  Action action_;
  bool running_ = false;
  int generation_ = 0;
  QElapsedTimer started_;
  BusyButton* look_;
  PageShortcut* shortcut_;
};

}  // namespace lanternwick
