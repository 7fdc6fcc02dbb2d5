/*
 * Lists background helpers as rows inside one card, with a hairline between neighbours. The
 * constructor and `setHelpers` both lead to `rebuild`, which makes the rows anew, but a list that
 * would give the same rows only has its detail lines written again. The layout `rows_` is the sole
 * record of what is on screen: counts and texts are read back from it by picking out the
 * `HelperRow` items. Its rows must therefore stay in the order of `helpers_`.
 */
#include "Lanternwick/Screens/Sessions/BackgroundHelpersCard.hpp"

#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/Clock.hpp"
#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"

#include <QBoxLayout>

#include <algorithm>

namespace lanternwick {
namespace {

// One helper's row; its detail line keeps its natural width and the texts on
// its left give way.
class HelperRow final : public QWidget {
 public:
  HelperRow(const LiveSession& helper, const QString& detail) {
    const QString tool = QString::fromStdString(helper.toolName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    row->addWidget(new ToolMark(QString::fromStdString(helper.toolID), ToolMark::Size::medium));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = new StudioText(tool + " background helper", Studio::font(13, StudioWeight::semibold), Studio::ink);
    // Maximum lets the title shrink below its natural width but not grow past it, so the chip
    // stays right beside it; the zero minimum lets it give way completely.
    title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    title->setMinimumWidth(0);
    titleRow->addWidget(title);
    titleRow->addWidget(new Chip(QStringLiteral("Not a session")));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* message = new StudioText("Shared by your " + tool + " sessions. It quits when they close.",
                                   Studio::font(12, StudioWeight::regular), Studio::ink3);
    // Ignored keeps the sentence's natural width out of the row's size, so it cannot widen the
    // card; it takes whatever width the detail line leaves.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(message);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    detail_ = new StudioText(QString(), Studio::mono(11, StudioWeight::regular), Studio::ink3);
    detail_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(detail_);
    // The part of the spoken name that stays the same is kept apart, so each new detail replaces
    // the last instead of piling up. It must be set before `setDetail` runs.
    spoken_ = title->text() + ", Not a session, " + message->text() + ", ";
    setDetail(detail);
  }
  QString detail() const { return detail_->text(); }
  void setDetail(const QString& detail) {
    detail_->setText(detail);
    setAccessibleName(spoken_ + detail);
  }

 private:
  StudioText* detail_;
  QString spoken_;
};

// Whether two lists of helpers make the same rows but for their detail lines.
bool sameRows(const std::vector<LiveSession>& a, const std::vector<LiveSession>& b) {
  // Compares pair by pair, so another length or order counts as a change. The process is not
  // compared: a helper replaced by another of the same tool keeps its row and gets a new detail
  // line.
  return std::ranges::equal(a, b, [](const LiveSession& x, const LiveSession& y) {
    return x.toolID == y.toolID && x.toolName == y.toolName;
  });
}

}  // namespace

BackgroundHelpersCard::BackgroundHelpersCard(const Clock& clock, std::vector<LiveSession> helpers, QWidget* parent)
    : QWidget(parent), clock_(clock), helpers_(std::move(helpers)) {
  auto* content = new QWidget;
  rows_ = new QVBoxLayout(content);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioCard(content, 16, 0));
  rebuild();
}

void BackgroundHelpersCard::setHelpers(std::vector<LiveSession> helpers) {
  // A pass of the live loop keeps the rows: only a detail line that reads
  // differently is set again.
  if (sameRows(helpers, helpers_)) {
    // Stored first, because the loop below reads the new values from `helpers_`.
    helpers_ = std::move(helpers);
    const Date now = clock_.now();
    std::size_t index = 0;
    for (int item = 0; item < rows_->count(); ++item) {
      // Hairlines sit in the same layout, so `index` moves on only at a row: two helpers make the
      // items row, hairline, row, which read helpers 0 and 1.
      if (auto* row = dynamic_cast<HelperRow*>(rows_->itemAt(item)->widget()))
        row->setDetail(qText(helperDetailLine(helpers_[index++], now)));
    }
    return;
  }
  helpers_ = std::move(helpers);
  rebuild();
}

void BackgroundHelpersCard::rebuild() {
  // `takeAt` only unhooks the item; the widget would stay a child of the card's content, so both
  // are deleted.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const Date now = clock_.now();
  bool first = true;
  for (const LiveSession& helper : helpers_) {
    if (!first) rows_->addWidget(new Hairline);
    first = false;
    rows_->addWidget(new HelperRow(helper, qText(helperDetailLine(helper, now))));
  }
  // The rows' heights reach the layouts above only through the widgets'
  // geometry; a card filled before it is first shown would otherwise keep
  // the empty card's cached height.
  for (QWidget* widget = rows_->parentWidget(); widget && widget != parentWidget(); widget = widget->parentWidget()) {
    widget->updateGeometry();
  }
}

int BackgroundHelpersCard::rowCount() const { return static_cast<int>(detailTexts().size()); }

// What is not a row is a hairline: three rows make five layout items, and 5 - 3 = 2.
int BackgroundHelpersCard::hairlineCount() const { return rows_->count() - rowCount(); }

QStringList BackgroundHelpersCard::detailTexts() const {
  QStringList texts;
  for (int index = 0; index < rows_->count(); ++index) {
    if (auto* row = dynamic_cast<HelperRow*>(rows_->itemAt(index)->widget())) texts << row->detail();
  }
  return texts;
}

}  // namespace lanternwick
