#pragma once

// A button whose icon gives way to a spinner while its work runs (a refresh,
// the pull-request lookup, the prune). Busy, it is disabled; the caller
// decides when it is busy and when it is enabled otherwise. With its title it
// is a glass pill; without, a ghost one that shows the symbol alone.

#include "Lanternwick/DesignSystem/StudioButton.hpp"

#include <QWidget>

namespace lanternwick {

class StudioSpinner;

class BusyButton final : public QWidget {
  Q_OBJECT
 public:
  // `symbol` may be empty: then the spinner stands before the title only
  // while busy.
  BusyButton(const QString& title, const QString& symbol, QWidget* parent = nullptr)
      : BusyButton(title, symbol, true, parent) {}
  BusyButton(const QString& title, const QString& symbol, bool showsTitle, QWidget* parent = nullptr);

  void setState(bool enabled, bool busy);
  bool busy() const { return busy_; }
  StudioButton* button() const { return button_; }
  StudioSpinner* spinner() const { return spinner_; }
  QSize sizeHint() const override { return button_->sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeSpinner();

  QString title_;
  QString symbol_;
  bool showsTitle_;
  bool busy_ = false;
  StudioButton* button_;
  StudioSpinner* spinner_;
};

}  // namespace lanternwick
