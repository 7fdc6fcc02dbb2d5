/*
 * Lays out the History screen: the activity strip and the files watched figure, then the filters,
 * then the saved versions by day. The filter setters store their value in filter_ and call
 * showVersions, which works out the screen's look and brings strip, figure, pills and list up to
 * date; a change of the config area's versions takes the same path. Rows are kept by version id,
 * while their open state lives in expanded_ and their diff requests in diffs_. A diff is asked for
 * when its row is made, and dropped when the row goes or the view is destroyed.
 */
#include "Lanternwick/Screens/Config/HistoryView.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/FlowLayout.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/Config/ActivityStripPresenter.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "Lanternwick/Screens/Config/ActivityStrip.hpp"
#include "Lanternwick/Screens/Config/HistoryRow.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace lanternwick {
namespace {

// 70 + 10 + 24, the time column, one gap and the timeline of a HistoryRow, so day titles begin at
// the cards' left edge. It has to follow when those widths change.
constexpr int dayHeaderInset = 104;
constexpr int minimumSearchWidth = 220;
// Used both as the figure's fixed width and in the sum that decides whether it fits beside the
// strip, so the two can't drift apart.
constexpr int filesWatchedWidth = 290;

// The shield before "Files watched".
QWidget* shieldMark() {
  auto* label = new QLabel;
  label->setPixmap(symbolIcon("checkmark.shield", Studio::green, StudioWeight::medium).pixmap(14, 14));
  return label;
}

}  // namespace

HistoryView::HistoryView(ConfigArea& config, Inputs inputs, QWidget* parent)
    : QWidget(parent), config_(config), inputs_(std::move(inputs)) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);

  auto* header = new QWidget(content);
  headerRow_ = new QHBoxLayout(header);
  headerRow_->setContentsMargins(0, 0, 0, 0);
  headerRow_->setSpacing(12);
  headerRow_->setAlignment(Qt::AlignTop);
  filesWatched_ = new Readout("Files watched", "0", QString(), "Across Claude Code, Codex, and Cursor",
                              StudioTone::neutral, shieldMark(), header);
  headerRow_->addWidget(filesWatched_, 0, Qt::AlignTop);
  // Keeps the header at the height its content asks for; spare height goes to the stretch at the
  // end of the column.
  header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  header->installEventFilter(this);
  header_ = header;
  appear(header, 0);
  stack->addWidget(header);

  auto* filterRow = new QHBoxLayout;
  filterRow->setSpacing(8);
  search_ = new SearchField("Filter by file", QString(), 240, QString("Ctrl+F"), true, content);
  // As wide as the pills leave, and never narrower than a usable field: many
  // tools' pills wrap onto more rows instead.
  search_->setMaximumWidth(QWIDGETSIZE_MAX);
  search_->setMinimumWidth(minimumSearchWidth);
  search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  filterRow->addWidget(search_, 1, Qt::AlignTop);
  auto* pills = new QWidget(content);
  pillRow_ = new FlowLayout(8, pills);
  pillRow_->setContentsMargins(0, 0, 0, 0);
  pills->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  filterRow->addWidget(pills, 0, Qt::AlignVCenter);
  stack->addLayout(filterRow);
  connect(search_, &SearchField::textChanged, this, [this](const QString& text) { setSearch(text.toStdString()); });

  firstSaved_ = new StudioCheckbox("Include first saved copies", content);
  firstSaved_->setFont(Studio::font(12, StudioWeight::regular));
  firstSaved_->setLabelToken(Studio::ink2);
  stack->addWidget(firstSaved_, 0, Qt::AlignLeft);
  connect(firstSaved_, &QAbstractButton::toggled, this, &HistoryView::setShowFirstSaved);

  emptyState_ = new StudioEmptyState(
      "clock.arrow.circlepath", "No changes yet",
      "Lanternwick saves a copy of each config file whenever it changes, so you can see what changed and put it back.",
      content);
  emptyState_->setMinimumHeight(320);
  stack->addWidget(emptyState_);
  days_ = new QVBoxLayout;
  days_->setContentsMargins(0, 0, 0, 0);
  days_->setSpacing(0);
  stack->addLayout(days_);
  stack->addStretch(1);

  scroll_ = pageScrollArea(new StudioColumn(content, 20, 36), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);

  // Comes last because it writes to the header, the pills, the day list and the empty state, which
  // all have to exist by now.
  showVersions();
  onChange(config_, {ConfigArea::Field::historyVersions}, this, [this] { showVersions(); });
}

HistoryView::~HistoryView() {
  // The diffs still waiting are dropped; those running finish on the model's
  // threads, and their results reach no row.
  for (auto& [id, diff] : diffs_) diff.cancel();
}

// The filter is set before the field. Setting the field's text sends textChanged, which calls this
// again, and that inner call finds the value equal and returns, so the versions are shown once.
// When the user types, the field already holds the text and isn't written to.
void HistoryView::setSearch(const std::string& search) {
  if (filter_.search == search) return;
  filter_.search = search;
  if (search_->text().toStdString() != search) search_->setText(qText(search));
  showVersions();
}

// Has no check for an equal value, so choosing the selected tool again also runs a full refresh.
void HistoryView::setTool(std::optional<std::string> tool) {
  filter_.tool = std::move(tool);
  showVersions();
}

// Works like setSearch: the stored value stops the call that comes back from the checkbox. Rows
// call it too, from their button for the first saved copies.
void HistoryView::setShowFirstSaved(bool show) {
  if (filter_.showFirstSaved == show) return;
  filter_.showFirstSaved = show;
  if (firstSaved_->isChecked() != show) firstSaved_->setChecked(show);
  showVersions();
}

// The set is updated even when no row shows the version, and showDays reads it, so a row made
// later starts in the right state. A listed row is told directly, without a refresh of the whole
// screen.
void HistoryView::setExpanded(const std::string& versionID, bool expanded) {
  if (expanded) {
    expanded_.insert(versionID);
  } else {
    expanded_.erase(versionID);
  }
  if (HistoryRow* shown = row(versionID)) shown->setExpanded(expanded);
}

// The list holds day headers as well, which the cast leaves out. Before the first showDays there
// is no list and the result is empty.
std::vector<HistoryRow*> HistoryView::rows() const {
  std::vector<HistoryRow*> shown;
  if (!list_) return shown;
  for (QWidget* widget : list_->widgets())
    if (auto* row = qobject_cast<HistoryRow*>(widget)) shown.push_back(row);
  return shown;
}

HistoryRow* HistoryView::row(const std::string& versionID) const {
  // The prefix must match the ids showDays gives its version entries. An id that isn't listed
  // gives null.
  return list_ ? qobject_cast<HistoryRow*>(list_->find("version|" + versionID)) : nullptr;
}

bool HistoryView::showsEmptyState() const { return !emptyState_->isHidden(); }

QString HistoryView::filesWatchedText() const { return filesWatched_->value(); }

// The look comes first, as the strip, the figure, the pills and the days are all drawn from it.
void HistoryView::showVersions() {
  look_ = presentHistoryScreen(
      config_.historyVersions(), filter_, inputs_.clock.now(), DayCalendar::current(),
      [this](std::string_view id) { return config_.toolName(id); }, displayLocaleName());
  // The strip is made anew: its days end today and its bars grow in again
  // only when the versions it counts changed.
  ActivityStripLook strip = presentActivityStrip(look_.stripVersions, inputs_.clock.now(), DayCalendar::current());
  auto* current = qobject_cast<ActivityStrip*>(strip_);
  if (!current || current->look().bars != strip.bars) {
    auto* made = new ActivityStrip(std::move(strip));
    if (strip_) {
      // replaceWidget hands back the old layout item, which is then the caller's to delete. The
      // old strip itself isn't deleted with it and goes separately.
      delete headerRow_->replaceWidget(strip_, made);
      strip_->deleteLater();
    } else {
      // The first strip goes in front of the figure and takes the width that is left over.
      headerRow_->insertWidget(0, made, 1);
    }
    strip_ = made;
  }
  // Follows the swap, since a new strip can have another whole width.
  arrangeHeader();
  filesWatched_->setValue(qText(look_.filesWatchedText));
  showPills();
  showDays();
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event) {
  // The header's own width decides the arrangement, so its resizes are watched and not the view's.
  if (watched == header_ && event->type() == QEvent::Resize) arrangeHeader();
  return QWidget::eventFilter(watched, event);
}

void HistoryView::arrangeHeader() {
  // The strip and the figure side by side where the strip shows whole beside
  // it, else the figure under the strip, as wide.
  auto* strip = qobject_cast<ActivityStrip*>(strip_);
  // With a strip 600 wide when whole, the header needs 600 + 12 + 290 = 902 for both side by side;
  // at 901 the figure goes under the strip. Without a strip there is nothing to fit beside.
  const bool beside = !strip || header_->width() >= strip->wholeWidth() + headerRow_->spacing() + filesWatchedWidth;
  if (headerBeside_ == beside) return;
  headerBeside_ = beside;
  headerRow_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (beside) {
    filesWatched_->setFixedWidth(filesWatchedWidth);
  } else {
    // setFixedWidth sets both the minimum and the maximum, so both have to be released before the
    // figure can grow to the strip's width.
    filesWatched_->setMinimumWidth(0);
    filesWatched_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

void HistoryView::showPills() {
  // The click that led here may come from one of these pills, whose callback is then still
  // running, so they are deleted later. Hiding them makes them vanish at once.
  for (FilterPill* pill : pills_) {
    pill->hide();
    pill->deleteLater();
  }
  pills_.clear();
  const FilterPill::Options plain{std::nullopt, nullptr, std::nullopt, std::nullopt};
  pills_.push_back(new FilterPill("All", look_.baseCount, !filter_.tool, plain, [this] { setTool(std::nullopt); }));
  for (const HistoryToolEntry& entry : look_.tools) {
    FilterPill::Options options = plain;
    options.tool = qText(entry.id);
    // An unset tool equals no id, so then only the All pill is selected. The callback keeps its
    // own copy of the id, because the refresh it sets off replaces look_ and the entry with it.
    pills_.push_back(new FilterPill(qText(entry.name), entry.count, filter_.tool == entry.id, options,
                                    [this, id = entry.id] { setTool(id); }));
  }
  for (FilterPill* pill : pills_) pillRow_->addWidget(pill);
}

QWidget* HistoryView::makeDayHeader(const HistoryListEntry& entry) {
  auto* header = new QWidget;
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(dayHeaderInset, 0, 0, 10);
  headerLayout->setSpacing(10);
  // Title and date have different font sizes, so both are aligned at the bottom.
  headerLayout->addWidget(new StudioText(qText(entry.dayTitle), Studio::font(13, StudioWeight::semibold), Studio::ink,
                                         StudioText::Lines::one, Qt::AlignLeft, header),
                          0, Qt::AlignBottom);
  if (entry.fullDate) {
    headerLayout->addWidget(new StudioText(qText(*entry.fullDate), Studio::font(12, StudioWeight::regular),
                                           Studio::ink3, StudioText::Lines::one, Qt::AlignLeft, header),
                            0, Qt::AlignBottom);
  }
  headerLayout->addStretch(1);
  return header;
}

void HistoryView::showDays() {
  // Day headers and version rows are one list kept by id: a header's id
  // holds its texts (it has nothing else to keep), so a renamed day is a new
  // header; a version's row, its diff and its open state stay while it's listed.
  if (!list_) {
    list_ = std::make_unique<KeyedList<HistoryListEntry, std::string>>(
        days_, KeyedList<HistoryListEntry, std::string>::Parts{
                   .key = [](const HistoryListEntry& entry) { return entry.id; },
                   .make = [this](const HistoryListEntry& entry, std::size_t) -> QWidget* {
                     // An entry without a version is a day header.
                     if (!entry.version) return makeDayHeader(entry);
                     // The id is copied into the callback, since the entry belongs to a vector
                     // that ends with showDays while the row lives on.
                     auto* made = new HistoryRow(config_, inputs_, *entry.version, entry.last, entry.expanded,
                                                 [this, id = entry.version->id](bool open) { setExpanded(id, open); });
                     made->setLook(entry.look, [this] { setShowFirstSaved(true); });
                     // Only a new row asks for its diff. The update part below doesn't, so a kept
                     // row holds on to the diff it has or still waits for.
                     loadDiff(made);
                     return made;
                   },
                   .update =
                       [this](QWidget& widget, const HistoryListEntry& entry, std::size_t) {
                         auto* shown = qobject_cast<HistoryRow*>(&widget);
                         if (!shown || !entry.version) return;
                         shown->setVersion(*entry.version);
                         shown->setLast(entry.last);
                         shown->setExpanded(entry.expanded);
                         shown->setLook(entry.look, [this] { setShowFirstSaved(true); });
                       },
                   // Rows no longer listed go, and their diffs with them.
                   .discard =
                       [this](QWidget* gone) {
                         // The row is still alive at this point, so its version id can be read.
                         // The widget is hidden now and deleted once control is back in the event
                         // loop.
                         if (auto* row = qobject_cast<HistoryRow*>(gone)) dropDiff(row->version().id);
                         gone->hide();
                         gone->deleteLater();
                       },
               });
  }
  std::vector<HistoryListEntry> entries;
  for (const HistoryDaySection& day : look_.days) {
    // The values are given by position: id, day title, full date, version, last, expanded and
    // look. A header leaves the version empty, which is how the parts above tell it from a row.
    entries.push_back({"day|" + isoDateText(day.dayStart) + "|" + day.title + "|" + day.fullDate.value_or(""),
                       day.title,
                       day.fullDate,
                       std::nullopt,
                       false,
                       false,
                       {}});
    for (const ConfigHistory::Version& version : day.versions) {
      // The prefix keeps version ids apart from day ids and is the one row() looks for. Just the
      // version matching lastVersionID is marked last, which cuts its timeline short.
      entries.push_back({"version|" + version.id,
                         {},
                         std::nullopt,
                         version,
                         look_.lastVersionID == version.id,
                         expanded_.contains(version.id),
                         presentHistoryRow(version, config_.historyVersions(), filter_.showFirstSaved,
                                           config_.historyMissingPaths().contains(version.path))});
    }
  }
  list_->show(entries);
  emptyState_->setVisible(look_.days.empty());
}

void HistoryView::loadDiff(HistoryRow* row) {
  // Refers to the string in the row, not to a key in diffs_, so it stays valid when dropDiff
  // erases the entry. An earlier request for the same id has to go first, because emplace leaves
  // an existing entry as it is.
  const std::string& id = row->version().id;
  dropDiff(id);
  QFuture<std::vector<LineDiff::Entry>> diff = config_.loadDiff(row->version());
  diffs_.emplace(id, diff);
  // The row may be gone by the time the diff arrives; the QPointer is null then and the result is
  // let go.
  Tasks::apply(diff, row, [row = QPointer<HistoryRow>(row)](std::vector<LineDiff::Entry> entries) {
    if (row) row->setDiff(std::move(entries));
  });
}

// An entry stays after its diff has arrived, until the row goes or asks again, so this may also
// meet a finished request. An unknown id does nothing.
void HistoryView::dropDiff(const std::string& versionID) {
  auto asked = diffs_.find(versionID);
  if (asked == diffs_.end()) return;
  asked->second.cancel();
  diffs_.erase(asked);
}

}  // namespace lanternwick
