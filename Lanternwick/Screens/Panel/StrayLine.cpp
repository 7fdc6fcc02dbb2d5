/*
 * Draws one server's line in the panel and passes a stop on to the servers area. The constructor
 * builds the two texts and setLine renews them in place; both then call showControl, which
 * replaces the trailing control only when the look asks for another kind. The button's click and
 * the screen reader's Stop action both end in stop(), which hands over the server held at that
 * moment.
 */
#include "Lanternwick/Screens/Panel/StrayLine.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAccessible>
#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {

// The accessible name is a closure over look_ rather than a fixed string, so it gives the current
// description after setLine has replaced the look.
StrayLine::StrayLine(ServersArea& area, DevServer server, StrayLineLook look, QWidget* parent)
    : QWidget(parent), area_(area), server_(std::move(server)), look_(std::move(look)) {
  // The line as one element for screen readers, its Stop always offered, and
  // its Stop button, when shown, its child.
  setAccessibleElement(*this, {.role = QAccessible::ListItem,
                               .name = [this] { return QString::fromStdString(look_.spokenDescription); },
                               .actions = {{QStringLiteral("Stop"),
                                            [this] {
                                              stop();
                                            }}},
                               .showsControls = true});

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 0, 8);
  row->setSpacing(10);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  first_ = new StudioText(QString::fromStdString(look_.firstLine), Studio::mono(12, StudioWeight::semibold),
                          Studio::ink, StudioText::Lines::one, Qt::AlignLeft, this);
  first_->setToolTip(plainToolTip(first_->text()));
  detail_ = new StudioText(QString::fromStdString(look_.detail), Studio::font(11, StudioWeight::regular), Studio::ink2,
                           StudioText::Lines::one, Qt::AlignLeft, this);
  texts->addWidget(first_);
  texts->addWidget(detail_);
  row->addLayout(texts, 1);
  // The spacer is 8 - 10 = -2 wide, so it takes from the row's spacing of 10 instead of adding to
  // it.
  row->addSpacing(8 - row->spacing());
  showControl();
}

void StrayLine::stop() { area_.stopServer(server_); }

// The look is stored before showControl runs, because that compares look_ with the control now
// shown. The tooltip is read back from first_, so it follows setText.
void StrayLine::setLine(DevServer server, StrayLineLook look) {
  server_ = std::move(server);
  look_ = std::move(look);
  first_->setText(QString::fromStdString(look_.firstLine));
  first_->setToolTip(plainToolTip(first_->text()));
  detail_->setText(QString::fromStdString(look_.detail));
  showControl();
}

QString StrayLine::detailText() const { return detail_->text(); }

bool StrayLine::showsProgress() const { return look_.control == StrayLineLook::Control::progress; }

void StrayLine::showControl() {
  // An age update leaves the button in place, keeping its focus and pressed state. hasControl_ is
  // needed for the first call: shownControl_ starts at its zero value, which could match the first
  // look and leave the line without a control.
  if (hasControl_ && shownControl_ == look_.control) return;
  hasControl_ = true;
  shownControl_ = look_.control;
  // The Stop button may be the one whose click brought us here.
  if (control_ != nullptr) {
    // hide() takes the old control out of sight at once, while deleteLater() waits for the event
    // loop, so a button still emitting clicked outlives its own handler.
    control_->hide();
    control_->deleteLater();
  }
  // Both pointers are cleared before the switch because the none case returns early, and
  // stopButton() must then give null.
  control_ = nullptr;
  stopButton_ = nullptr;
  switch (look_.control) {
    case StrayLineLook::Control::progress: control_ = new StudioSpinner(16, this); break;
    case StrayLineLook::Control::stopButton:
      stopButton_ = new StudioButton(QStringLiteral("Stop"),
                                     {StudioButtonStyle::Kind::accent, StudioButtonStyle::Size::small}, this);
      stopButton_->setAccessibleName(QString::fromStdString(look_.stopName));
      connect(stopButton_, &QAbstractButton::clicked, this, &StrayLine::stop);
      control_ = stopButton_;
      break;
    case StrayLineLook::Control::none: return;
  }
  // The cast relies on the constructor having installed a QHBoxLayout. Texts and spacer are
  // already in it, so the control lands at the trailing end.
  static_cast<QBoxLayout*>(layout())->addWidget(control_, 0, Qt::AlignVCenter);
}

void StrayLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  // Square where the bar stands, rounded at the trailing end.
  constexpr double radius = 10;
  QPainterPath shape;
  shape.moveTo(box.topLeft());
  shape.lineTo(box.right() - radius, box.top());
  // The box's corner is the control point, so the curve leaves the top edge 10 before the corner
  // and meets the side 10 below it.
  shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
  shape.lineTo(box.right(), box.bottom() - radius);
  shape.quadTo(box.bottomRight(), QPointF(box.right() - radius, box.bottom()));
  shape.lineTo(box.bottomLeft());
  shape.closeSubpath();
  QLinearGradient wash(box.topLeft(), box.topRight());
  const QColor start = Studio::color(Studio::accentWash);
  // The far stop keeps the wash's own colour and drops only its alpha, so the fade does not shift
  // towards another colour on the way.
  QColor clear = start;
  clear.setAlpha(0);
  wash.setColorAt(0, start);
  wash.setColorAt(1, clear);
  painter.fillPath(shape, wash);
  painter.fillRect(QRectF(box.left(), box.top(), 2, box.height()), Studio::color(Studio::accent));
}

}  // namespace lanternwick
