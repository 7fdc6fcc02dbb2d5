/*
 * Wraps a small button and a spinner that takes its icon's place. setState() sets the button's
 * enabled state and icon and the spinner's visibility together, then fits the widget to its new
 * size hint and places the spinner, which a later resize does again. The spinner is the button's
 * child, so its position is in the button's coordinates.
 */
#include "Lanternwick/DesignSystem/BusyButton.hpp"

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

BusyButton::BusyButton(const QString& title, const QString& symbol, bool showsTitle, QWidget* parent)
    : QWidget(parent),
      title_(title),
      symbol_(symbol),
      showsTitle_(showsTitle),
      button_(new StudioButton(showsTitle ? title : QString(),
                               {showsTitle ? StudioButtonStyle::Kind::glass : StudioButtonStyle::Kind::ghost,
                                StudioButtonStyle::Size::small},
                               this)),
      spinner_(new StudioSpinner(iconSide, button_)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Starts enabled and idle, which also gives the button its first icon and the widget its first
  // size.
  setState(true, false);
}

void BusyButton::setState(bool enabled, bool busy) {
  busy_ = busy;
  // Busy wins: setState(true, true) still leaves the button disabled.
  button_->setEnabled(enabled && !busy);
  if (busy) {
    button_->setIcon(QIcon(new BlankIconEngine));
  } else if (!symbol_.isEmpty()) {
    button_->setIcon(symbolIcon(symbol_, showsTitle_ ? Studio::ink : Studio::ink2, StudioWeight::semibold));
  } else {
    button_->setIcon(QIcon());
  }
  spinner_->setVisible(busy);
  // The icon can change the size hint, as when a button without a symbol gets the blank one, so
  // the new size is taken before the spinner is placed by the pill.
  resize(sizeHint());
  updateGeometry();
  placeSpinner();
}

void BusyButton::placeSpinner() {
  // The spinner stands where the icon is drawn: the label is centred in the pill.
  const QFontMetricsF metrics(Studio::font(button_->studioStyle().fontPixelSize(), StudioWeight::medium));
  // With a title 60 wide the label is 14 + 6 + 60 = 80, so the spinner starts 40 left of the
  // pill's centre; without one it starts 7 left.
  const double labelWidth = iconSide + (showsTitle_ ? iconSpacing + metrics.horizontalAdvance(title_) : 0);
  const QRectF pill = button_->pillRect();
  spinner_->move(static_cast<int>(pill.center().x() - labelWidth / 2),
                 static_cast<int>(pill.center().y() - iconSide / 2.0));
}

void BusyButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSpinner();
}

}  // namespace lanternwick
