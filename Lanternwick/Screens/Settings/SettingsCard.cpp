#include "Lanternwick/Screens/Settings/SettingsCard.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/Settings/SettingsPresenter.hpp"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lanternwick {
namespace {

// The header's 28-point tile: the symbol in the card's tone on the hover fill.
class HeaderTile final : public QWidget {
 public:
  HeaderTile(QString systemImage, StudioTone tone, QWidget* parent)
      : QWidget(parent), systemImage_(std::move(systemImage)), tone_(tone) {
    setFixedSize(28, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 28, 28);
    fillShape(painter, box, 8, Studio::color(Studio::hover));
    innerBorder(painter, box, 8, 1, Studio::color(Studio::line));
    paintSymbol(painter, systemImage_, QRectF(7, 7, 14, 14), Studio::color(tone_), StudioWeight::medium);
  }

 private:
  QString systemImage_;
  StudioTone tone_;
};

// The chip's remove button: a bold cross and nothing else.
class RemoveButton final : public QAbstractButton {
 public:
  explicit RemoveButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(12, 12);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::over(this, 6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QStringLiteral("xmark"), QRectF(2, 2, 8, 8), Studio::color(Studio::ink2), StudioWeight::bold);
  }
};

QFont tokenFont() { return Studio::mono(12, StudioWeight::medium); }
constexpr double tokenPadding = 9;
constexpr double tokenSpacing = 5;
constexpr double markSide = 10;

}  // namespace

SettingsCard::SettingsCard(const QString& title, const QString& systemImage, StudioTone tone, const QString& footer,
                           QWidget* parent)
    : QWidget(parent), title_(title) {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(inner);
  header->setAccessibleName(title);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 14, 16, 6);
  headerRow->setSpacing(10);
  headerRow->addWidget(new HeaderTile(systemImage, tone, header), 0, Qt::AlignVCenter);
  auto* titleText = new StudioText(title, Studio::font(13, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                                   Qt::AlignLeft, header);
  headerRow->addWidget(titleText, 0, Qt::AlignVCenter);
  headerRow->addStretch(1);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(6);
  headerRow->addLayout(actions_);
  column->addWidget(header);

  rows_ = new QVBoxLayout;
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  column->addLayout(rows_);

  footerBlock_ = new QWidget(inner);
  auto* footerColumn = new QVBoxLayout(footerBlock_);
  footerColumn->setContentsMargins(0, 0, 0, 0);
  footerColumn->setSpacing(0);
  footerColumn->addWidget(new Hairline(footerBlock_));
  footerText_ = new StudioText(footer, Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::wrap,
                               Qt::AlignLeft, footerBlock_);
  auto* footerPadding = new QVBoxLayout;
  footerPadding->setContentsMargins(16, 10, 16, 14);
  footerPadding->addWidget(footerText_);
  footerColumn->addLayout(footerPadding);
  column->addWidget(footerBlock_);
  footerBlock_->setVisible(!footer.isEmpty());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioCard(inner, 16, 0));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsCard::addAction(QWidget* action) { actions_->addWidget(action, 0, Qt::AlignVCenter); }

void SettingsCard::addRow(QWidget* row) { rows_->addWidget(row); }

void SettingsCard::setFooter(const QString& footer) {
  footerText_->setText(footer);
  footerBlock_->setVisible(!footer.isEmpty());
}

QString SettingsCard::footer() const { return footerText_->text(); }

bool SettingsCard::showsFooter() const { return !footerBlock_->isHidden(); }

SettingRow::SettingRow(const QString& label, const QString& detail, bool mono, QWidget* parent) : QWidget(parent) {
  setMinimumHeight(minimumHeight);
  auto* row = new QHBoxLayout(this);
  row_ = row;
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(0);
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  label_ =
      new StudioText(label, mono ? Studio::mono(13, StudioWeight::regular) : Studio::font(13, StudioWeight::regular),
                     Studio::ink, StudioText::Lines::wrap, Qt::AlignLeft, this);
  // The label wraps between words, never inside one ("Appearan" / "ce"),
  // however wide the control beside it is; a path wider than this may.
  const QFontMetrics metrics(label_->font());
  int widestWord = 0;
  for (const QString& word : label.split(u' ', Qt::SkipEmptyParts))
    widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
  label_->setMinimumWidth(std::min(widestWord, 200));
  detail_ = new StudioText(detail, Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::one,
                           Qt::AlignLeft, this);
  detail_->setVisible(!detail.isEmpty());
  // A short text sits centred on the control's line; a wrapped one fills the row.
  text->addStretch(1);
  text->addWidget(label_);
  text->addWidget(detail_);
  text->addStretch(1);
  // The text keeps its room first: it takes the stretch, the control its size.
  row->addLayout(text, 1);
  gap_ = new QSpacerItem(besideGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  row->addItem(gap_);
  controls_ = new QHBoxLayout;
  controls_->setSpacing(6);
  // Right-aligned also when the controls sit under the label.
  controls_->addStretch(1);
  row->addLayout(controls_);
}

bool SettingRow::stacked() const { return row_->direction() == QBoxLayout::TopToBottom; }

void SettingRow::resizeEvent(QResizeEvent* event) {
  // A wide control (a four-key shortcut) in a narrow window would squeeze the
  // label into a column of words: past two lines beside it, the control goes
  // under the label. The choice depends on the width alone, so it settles.
  const QMargins margins = row_->contentsMargins();
  const int beside = width() - margins.left() - margins.right() - besideGap - controls_->sizeHint().width();
  const int oneLine = label_->heightForWidth(QWIDGETSIZE_MAX);
  const bool stack = beside <= 0 || label_->heightForWidth(beside) > 2.5 * oneLine;
  if (stack != stacked()) {
    row_->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // A turned layout turns its spacers too: the gap beside the label would
    // stand as tall between the label and the control under it.
    if (stack) {
      gap_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    } else {
      gap_->changeSize(besideGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    row_->setSpacing(stack ? 6 : 0);
    row_->invalidate();
    updateGeometry();
  }
  QWidget::resizeEvent(event);
}

void SettingRow::addControl(QWidget* control) {
  // The row's label names its control (and a stepper's field) for a screen
  // reader, unless the control has a name of its own: a button's title says
  // what it does, where the label only says what it does it to.
  QList<QWidget*> parts = control->findChildren<QWidget*>();
  parts.prepend(control);
  for (QWidget* part : parts) {
    const auto* button = qobject_cast<QAbstractButton*>(part);
    if (button && !button->text().isEmpty()) continue;
    if ((part->focusPolicy() & Qt::TabFocus) && part->accessibleName().isEmpty()) part->setAccessibleName(label());
  }
  controls_->addWidget(control, 0, Qt::AlignVCenter);
}

void SettingRow::setDetail(const QString& detail) {
  detail_->setText(detail);
  detail_->setVisible(!detail.isEmpty());
}

QString SettingRow::label() const { return label_->text(); }
QString SettingRow::detail() const { return detail_->isHidden() ? QString() : detail_->text(); }

void SettingRow::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(QRect(16, 0, std::max(0, width() - 32), 1), Studio::color(Studio::line));
}

PortToken::PortToken(std::int64_t port, bool isDefault, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), port_(port), isDefault_(isDefault) {
  setFixedHeight(tokenHeight);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  const PortChipTexts texts = portChipTexts(port_);
  number_ = qText(texts.number);
  setAccessibleName(number_);
  if (isDefault_) {
    setToolTip(QStringLiteral("Protected by default"));
    return;
  }
  remove_ = new RemoveButton(this);
  remove_->setToolTip(qText(texts.removeToolTip));
  remove_->setAccessibleName(qText(texts.removeName));
  if (remove) connect(remove_, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
}

QColor PortToken::contentColor() const { return Studio::color(isDefault_ ? Studio::ink2 : Studio::blue); }

QRectF PortToken::numberRect() const {
  const double width = QFontMetricsF(tokenFont()).horizontalAdvance(number_);
  return {tokenPadding, 0, width, static_cast<double>(tokenHeight)};
}

QRectF PortToken::markRect() const {
  const QRectF number = numberRect();
  return {number.right() + tokenSpacing, (tokenHeight - markSide) / 2, markSide, markSide};
}

QSize PortToken::sizeHint() const {
  return {static_cast<int>(std::ceil(markRect().right() + tokenPadding)), tokenHeight};
}

void PortToken::resizeEvent(QResizeEvent*) {
  if (remove_ != nullptr) remove_->move(markRect().center().toPoint() - QPoint(6, 6));
}

void PortToken::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF shape = QRectF(rect());
  fillShape(painter, shape, 7, isDefault_ ? Studio::color(Studio::hover) : Studio::color(Studio::blue, 0.12));
  innerBorder(painter, shape, 7, 1, Studio::color(Studio::line));
  painter.setFont(tokenFont());
  painter.setPen(contentColor());
  painter.drawText(numberRect(), Qt::AlignLeft | Qt::AlignVCenter, number_);
  if (isDefault_) paintSymbol(painter, QStringLiteral("lock.fill"), markRect(), Studio::color(Studio::ink3));
}

}  // namespace lanternwick
