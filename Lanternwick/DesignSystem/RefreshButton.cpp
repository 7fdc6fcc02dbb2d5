#include "Lanternwick/DesignSystem/RefreshButton.hpp"

#include "Lanternwick/DesignSystem/PageShortcut.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QFontMetricsF>
#include <QIconEngine>
#include <QPointer>
#include <QTimer>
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

RefreshButton::RefreshButton(const QString& title, bool isBusy, bool showsTitle, Action action, QWidget* parent)
    : QWidget(parent),
      title_(title),
      isBusy_(isBusy),
      showsTitle_(showsTitle),
      action_(std::move(action)),
      button_(new StudioButton(showsTitle ? title : QString(),
                               {showsTitle ? StudioButtonStyle::Kind::glass : StudioButtonStyle::Kind::ghost,
                                StudioButtonStyle::Size::small},
                               this)),
      spinner_(new StudioSpinner(iconSide, button_)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button_->setToolTip(plainToolTip(title_));
  connect(button_, &QAbstractButton::clicked, this, &RefreshButton::trigger);
  shortcut_ = new PageShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { trigger(); });
  updateLook();
}

void RefreshButton::setBusy(bool isBusy) {
  isBusy_ = isBusy;
  updateLook();
}

void RefreshButton::trigger() {
  if (busy()) return;
  running_ = true;
  started_.start();
  const int generation = ++generation_;
  updateLook();
  if (!action_) {
    finish(generation);
    return;
  }
  QPointer<RefreshButton> self(this);
  action_([self, generation] {
    if (self) self->finish(generation);
  });
}

void RefreshButton::finish(int generation) {
  if (generation != generation_ || !running_) return;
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
  button_->setEnabled(!isBusy);
  button_->setIcon(isBusy ? QIcon(new BlankIconEngine) : symbolIcon(QStringLiteral("arrow.clockwise"),
                                                                      showsTitle_ ? Studio::ink : Studio::ink2,
                                                                      StudioWeight::semibold));
  const QString name = isBusy ? QStringLiteral("Checking") : title_;
  setAccessibleName(name);
  button_->setAccessibleName(name);
  spinner_->setVisible(isBusy);
  resize(sizeHint());
  updateGeometry();
  placeSpinner();
}

void RefreshButton::placeSpinner() {
  // The spinner stands where the icon is drawn: the label is centred in the pill.
  const QFontMetricsF metrics(Studio::font(button_->studioStyle().fontPixelSize(), StudioWeight::medium));
  const double labelWidth = iconSide + (showsTitle_ ? iconSpacing + metrics.horizontalAdvance(title_) : 0);
  const QRectF pill = button_->pillRect();
  spinner_->move(static_cast<int>(pill.center().x() - labelWidth / 2), static_cast<int>(pill.center().y() - iconSide / 2.0));
}

void RefreshButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSpinner();
}

}  // namespace lanternwick
