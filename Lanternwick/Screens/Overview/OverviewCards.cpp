/*
 * Turns the state of the servers, disk and config areas into three summary cards. A change in one
 * area runs that area's refresh, which builds a SummaryCardLook and hands it to apply. There it is
 * compared with the look last stored for that card, so rows are rebuilt only when they differ.
 * Cards and looks share an index (0 servers, 1 disk, 2 config), and the constructor, the refresh
 * methods and appearInTurn all rely on that order. Clicks travel the other way, from a card's link
 * or a row into the model's selection.
 */
#include "Lanternwick/Screens/Overview/OverviewCards.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Config/FindingGroups.hpp"
#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/Disk/CategoryMeter.hpp"
#include "Lanternwick/Screens/Disk/CategoryTone.hpp"
#include "Lanternwick/Screens/Overview/SummaryCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

StudioTone studioTone(CardTone tone) {
  switch (tone) {
    case CardTone::green: return StudioTone::green;
    case CardTone::accent: return StudioTone::accent;
    case CardTone::blue: return StudioTone::blue;
    case CardTone::red: return StudioTone::red;
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler that
  // checks enum switches can point out a new CardTone that is not mapped here.
  return StudioTone::neutral;
}

SummaryCard::Fields fieldsOf(const SummaryCardLook& look) {
  return {qText(look.title), qText(look.systemImage), studioTone(look.tone), qText(look.value),
          qText(look.unit),  qText(look.detail),      qText(look.link)};
}

// A row's mark: a symbol at 12 in a 16 by 16 box.
QWidget* rowSymbol(QString name, const StudioToken& ink) {
  return new SymbolView(std::move(name), ink, {16, 16}, 12, StudioWeight::medium);
}

// Builds a new widget on each call, without a parent; the caller must hand it to an owner, as
// makeRows does by passing it to its MiniRow.
QWidget* markOf(const SummaryRowLook& row) {
  switch (row.mark) {
    case SummaryRowLook::Mark::liveDot: return new LiveDot(StudioTone::green, true);
    case SummaryRowLook::Mark::leftBehindDot: return new LiveDot(StudioTone::accent, false);
    case SummaryRowLook::Mark::category:
      return rowSymbol(qText(diskCategorySymbol(row.category)), Studio::token(categoryTone(row.category)));
    case SummaryRowLook::Mark::error: return rowSymbol(QStringLiteral("xmark.octagon.fill"), Studio::red);
    case SummaryRowLook::Mark::warning:
      return rowSymbol(QStringLiteral("exclamationmark.triangle.fill"), Studio::accent);
    case SummaryRowLook::Mark::note: return rowSymbol(QStringLiteral("info.circle.fill"), Studio::blue);
  }
  return nullptr;
}

}  // namespace

OverviewCards::OverviewCards(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->setAlignment(Qt::AlignTop);
  for (std::size_t index = 0; index < cards_.size(); ++index) {
    const Section section = index == 0 ? Section::ports : index == 1 ? Section::disk : Section::config;
    cards_[index] = new SummaryCard(
        {}, [this, section] { model_.setSelection(section); }, nullptr, nullptr, this);
    row->addWidget(cards_[index], 1, Qt::AlignTop);
  }
  // Each callback is tied to this widget and reaches into cards_, so the loop above must have
  // filled the array first.
  onChange(model_.servers(), {ServersArea::Field::servers, ServersArea::Field::hasScannedPorts}, this,
           [this] { refreshServers(); });
  onChange(model_.disk(), {DiskArea::Field::diskReport, DiskArea::Field::diskSelection}, this,
           [this] { refreshDisk(); });
  onChange(model_.config(), {ConfigArea::Field::report}, this, [this] { refreshConfig(); });
  // The first fill is done by hand, because the callbacks above answer to changes and the cards
  // start with empty fields.
  refreshServers();
  refreshDisk();
  refreshConfig();
}

void OverviewCards::appearInTurn() {
  appear(cards_[0], 0.1);
  appear(cards_[1], 0.15);
  appear(cards_[2], 0.2);
}

void OverviewCards::refreshServers() {
  const ServersArea& servers = model_.servers();
  apply(0, serversCard(servers.devServers(), servers.leftBehindCount(), servers.hasScannedPorts()));
}

void OverviewCards::refreshDisk() {
  apply(1, diskCard(model_.disk().diskReport(), model_.disk().reclaimableBytes(), model_.disk().safeToRemoveBytes()));
}

void OverviewCards::refreshConfig() {
  const auto& report = model_.config().report();
  apply(2, configCard(report, report ? groupLeads(report->findings) : std::vector<Finding>{}));
}

// Brings one card in line with a new look at the least cost: an unchanged look returns at once,
// and changed rows or a changed meter are handled apart from the text fields.
void OverviewCards::apply(std::size_t index, SummaryCardLook look) {
  SummaryCard* card = cards_[index];
  // Cards are created with empty fields, so an empty title marks a card that was never filled. A
  // look equal to the default one in looks_ is then still applied.
  const bool first = card->fields().title.isEmpty();
  // A look that shows a meter never takes this exit: the meter draws from the disk report itself,
  // which may have changed while the look compares equal.
  if (!first && look == looks_[index] && !look.showsMeter) return;
  card->setFields(fieldsOf(look));
  // Must run before looks_[index] is overwritten at the end, or the comparison would be with the
  // new look itself and changed rows would stay stale.
  if (first || look.rows != looks_[index].rows) card->setRows(makeRows(look));
  if (look.showsMeter) {
    // An existing meter is given the new report in place. The cast yields null when the card has
    // no viz yet, and one is made then.
    if (auto* meter = dynamic_cast<CategoryMeter*>(card->viz())) {
      meter->setReport(*model_.disk().diskReport());
    } else {
      card->setViz(makeViz(look));
    }
  } else if (card->viz()) {
    card->setViz(nullptr);
  }
  looks_[index] = std::move(look);
}

QWidget* OverviewCards::makeRows(const SummaryCardLook& look) {
  // No rows, no frame: its line would stand over nothing.
  if (look.rows.empty()) return nullptr;
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const SummaryRowLook& row : look.rows) {
    // The row is captured by value because the click comes long after this call, when the look it
    // was read from may have been replaced.
    auto* mini = new MiniRow(
        qText(row.title), qText(row.value), [this, row] { follow(row); }, markOf(row));
    mini->setObjectName(qText(row.id));
    mini->setCursor(Qt::PointingHandCursor);
    // A server's command and a disk item's name or path keep their ends; a
    // finding's title reads from its start.
    if (row.section != Section::config) mini->setTitleElide(Qt::ElideMiddle);
    MiniRow::addTo(*column, mini);
  }
  return rows;
}

QWidget* OverviewCards::makeViz(const SummaryCardLook& look) {
  if (!look.showsMeter || !model_.disk().diskReport()) return nullptr;
  return new CategoryMeter(*model_.disk().diskReport(), 8);
}

// A row without a focus leaves the model's focused finding group as it was and only changes the
// section.
void OverviewCards::follow(const SummaryRowLook& row) {
  if (row.focus) model_.setFocusedFindingGroup(row.focus);
  model_.setSelection(row.section);
}

}  // namespace lanternwick
