/*
 * Shows a button whose icon gives way to a spinner while work is under way. State changes go
 * through setState, which chooses the icon, shows or hides the spinner and refits the widget;
 * placeSpinner then works out where the icon would be drawn. A resize moves the pill, so it runs
 * the placement again.
 */
#include "Lanternwick/Screens/Worktrees/BusyButton.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QFontMetricsF>
#include <QIconEngine>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

constexpr int iconSide = 14, iconSpacing = 6;

// Keeps the label's room for the icon while the spinner stands in its place.
class BlankIconEngine final : public QIconEngine {
 public:
  void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
  QIconEngine* clone() const override { return new BlankIconEngine; }
};

}  // namespace

BusyButton::BusyButton(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent),
      title_(title),
      symbol_(symbol),
      button_(new StudioButton(title, {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small}, this)),
      spinner_(new StudioSpinner(iconSide, button_)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setState(true, false);
}

void BusyButton::setState(bool enabled, bool busy) {
  busy_ = busy;
  // Busy wins over enabled: setState(true, true) leaves the button off.
  button_->setEnabled(enabled && !busy);
  if (busy) {
    button_->setIcon(QIcon(new BlankIconEngine));
  } else if (!symbol_.isEmpty()) {
    button_->setIcon(symbolIcon(symbol_, Studio::ink, StudioWeight::semibold));
  } else {
    button_->setIcon(QIcon());
  }
  spinner_->setVisible(busy);
  // The icon can change the preferred size, so the widget is refitted before the spinner is placed
  // from the pill's position.
  resize(sizeHint());
  updateGeometry();
  placeSpinner();
}

void BusyButton::placeSpinner() {
  // The spinner stands where the icon is drawn: the label is centred in the pill.
  const QFontMetricsF metrics(Studio::font(button_->studioStyle().fontPixelSize(), StudioWeight::medium));
  // For a title 60 pixels wide this is 14 + 6 + 60 = 80, so the spinner starts 40 pixels left of
  // the pill's centre.
  const double labelWidth = iconSide + iconSpacing + metrics.horizontalAdvance(title_);
  const QRectF pill = button_->pillRect();
  spinner_->move(static_cast<int>(pill.center().x() - labelWidth / 2),
                 static_cast<int>(pill.center().y() - iconSide / 2.0));
}

void BusyButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSpinner();
}

}  // namespace lanternwick
