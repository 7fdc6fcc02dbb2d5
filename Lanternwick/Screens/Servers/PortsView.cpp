/*
 * Builds the Ports page once in the constructor and then redraws it from the servers area through
 * refresh(). Each pass first works out look_ from the scan state, the servers and the filter, then
 * hands it to the header, pills, readouts and group cards, while the lookup, containers and other
 * listeners read the area themselves. Optional cards live in slot widgets that are hidden while
 * there is nothing to show. Stopping servers goes through one shared confirmation dialog. Showing
 * and hiding the page tells the area whether a viewer is present, with viewing_ keeping those
 * calls paired.
 */
#include "Lanternwick/Screens/Servers/PortsView.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/EvenGridLayout.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Settings/ViewPreferences.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "Lanternwick/Screens/Servers/ContainersCard.hpp"
#include "Lanternwick/Screens/Servers/OtherListeners.hpp"
#include "Lanternwick/Screens/Servers/PortLookup.hpp"
#include "Lanternwick/Screens/Servers/ServerGroupCard.hpp"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace lanternwick {
namespace {

// Installs the layout on the widget, so callers can drop the result and later reach it through
// layout(), as the lookup, containers and listeners slots do.
QVBoxLayout* column(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// Creates the widgets in page order, fills them with one refresh() and then subscribes to the
// area. Widgets are made without their real texts or counts, because refresh() supplies those.
PortsView::PortsView(ServersArea& area, Inputs inputs, QWidget* parent)
    : QWidget(parent), area_(area), inputs_(inputs) {
  setObjectName(QString::fromUtf8(toText(Section::ports)));

  // Starts without text: refresh() gives it the wording from look_ and hides it while there are no
  // servers left behind to stop.
  stopStray_ = new StudioButton(QString(), {StudioButtonStyle::Kind::accent, StudioButtonStyle::Size::small});
  stopStray_->setIcon(symbolIcon("stop.circle", Studio::accent));
  connect(stopStray_, &QAbstractButton::clicked, this, &PortsView::confirmStopLeftBehind);
  // The button hands over a callback to call when the work is done. It is passed on to the
  // refreshServers() task, so the button hears of the end when the scan's result is applied.
  refresh_ = new RefreshButton("Refresh", false, true, [this](std::function<void()> finished) {
    Tasks::apply(area_.refreshServers(), this, [finished] { finished(); });
  });

  column_ = new QWidget;
  auto* stack = column(column_, 16);
  summary_ = new QWidget(column_);
  // The grid starts empty; refreshSummary() adds the four readouts on its first pass and swaps
  // them in place later.
  new EvenGridLayout(12, summary_);
  stack->addWidget(summary_);
  appear(summary_, 0);

  auto* lookupRow = new QHBoxLayout;
  lookupRow->setSpacing(8);
  search_ = new SearchField("Look up a port, like 3000", QString(), 240, QString("Ctrl+F"), true, column_);
  // Lifts the width limit and lets the field expand, so that with its stretch of 1 it takes the
  // room the three pills leave in the row.
  search_->setMaximumWidth(QWIDGETSIZE_MAX);
  search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Typing renews just the lookup panel. The groups, counts and readouts don't depend on this
  // text, so a full refresh() isn't needed for a keystroke.
  connect(search_, &SearchField::textChanged, this, [this](const QString& text) {
    lookupText_ = text;
    refreshLookup();
  });
  lookupRow->addWidget(search_, 1);
  // The counts of 0 and the on states are placeholders. refresh() sets both from look_ and
  // filter_, so a click needs to do no more than call setFilter().
  allPill_ = new FilterPill(
      "All", 0, true, {}, [this] { setFilter(PortsFilter::all); }, column_);
  strayPill_ = new FilterPill(
      "Left behind", 0, false, {.dot = StudioTone::accent}, [this] { setFilter(PortsFilter::stray); }, column_);
  protectedPill_ = new FilterPill(
      "Protected", 0, false, {.symbol = QString("lock.fill")}, [this] { setFilter(PortsFilter::protected_); }, column_);
  lookupRow->addWidget(allPill_);
  lookupRow->addWidget(strayPill_);
  lookupRow->addWidget(protectedPill_);
  stack->addLayout(lookupRow);

  lookupSlot_ = new QWidget(column_);
  column(lookupSlot_, 0);
  stack->addWidget(lookupSlot_);
  empty_ = new EmptyServersCard(column_);
  stack->addWidget(empty_);
  groupsHolder_ = new QWidget(column_);
  // Cards are matched by group id, so a group that is still there after a scan gets setGroup() on
  // its existing card instead of a new one.
  cards_ = std::make_unique<KeyedList<ServerGroup, std::string, ServerGroupCard>>(
      column(groupsHolder_, 16),
      KeyedList<ServerGroup, std::string, ServerGroupCard>::Parts{
          .key = [](const ServerGroup& group) { return group.id; },
          .make =
              [this](const ServerGroup& group, std::size_t position) {
                // The id is copied because the group reference belongs to this call, while the
                // button may be clicked much later. The click looks the id up in the current
                // look_.groups, so the confirmation names the servers of the latest refresh. If
                // the group has gone meanwhile, nothing opens.
                const std::string id = group.id;
                auto* card = new ServerGroupCard(area_, inputs_.desktop, group, [this, id] {
                  for (const ServerGroup& shown : look_.groups) {
                    if (shown.id == id) confirmStopGroup(shown);
                  }
                });
                // Staggers the cards behind the summary, which uses 0: position 0 gives 0.04 and
                // position 2 gives 0.12.
                appear(card, (static_cast<double>(position) + 1) * 0.04);
                return card;
              },
          .update = [](ServerGroupCard& card, const ServerGroup& group, std::size_t) { card.setGroup(group); },
          // A card's rows read the model's clock and samples too.
          .updateEqualRows = true,
      });
  stack->addWidget(groupsHolder_);
  filterMessage_ = new StudioText(QString(), Studio::font(13, StudioWeight::regular), Studio::ink3,
                                  StudioText::Lines::wrap, Qt::AlignLeft, column_);
  filterMessage_->setContentsMargins(0, 4, 0, 0);
  stack->addWidget(filterMessage_);
  containersSlot_ = new QWidget(column_);
  column(containersSlot_, 0);
  stack->addWidget(containersSlot_);
  othersSlot_ = new QWidget(column_);
  column(othersSlot_, 0);
  stack->addWidget(othersSlot_);
  stack->addStretch(1);
  // The scroll area sizes the column by its minimum: each block keeps its height.
  for (QWidget* block : {summary_, lookupSlot_, static_cast<QWidget*>(empty_), groupsHolder_,
                         static_cast<QWidget*>(filterMessage_), containersSlot_, othersSlot_}) {
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  }

  scroll_ = pageScrollArea(new StudioColumn(column_, 20, 36));
  // Keeps the bar's room reserved, so the column doesn't change width when cards come or go and
  // the page starts or stops needing to scroll.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  // The order of the two pages matters: refresh() and showsLoading() take index 0 as the loading
  // page and index 1 as the content.
  body_ = new QStackedWidget;
  body_->addWidget(new StudioLoading("Looking for dev servers…"));
  body_->addWidget(scroll_);

  page_ = new StudioPage("Ports", QString(), body_, nullptr, {stopStray_, refresh_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  // Runs after the last widget is made, since it writes to nearly all of them through plain
  // pointers. The subscription below then repeats it when one of the listed fields changes. The
  // stopping field isn't among them because the server rows watch it themselves.
  refresh();
  onChange(area_,
           {ServersArea::Field::servers, ServersArea::Field::hasScannedPorts, ServersArea::Field::serverCPUHistory,
            ServersArea::Field::serverMemoryHistory, ServersArea::Field::containers},
           this, [this] { refresh(); });
}

// A page destroyed while still on view would otherwise leave its viewerAppeared() call without the
// matching viewerDisappeared().
PortsView::~PortsView() {
  if (viewing_) area_.viewerDisappeared();
}

// Qt can send show events more than once, for example when a minimized window is restored. The
// flag lets the area hear of one appearance until a hide event clears it.
void PortsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (viewing_) return;
  viewing_ = true;
  area_.viewerAppeared();
}

// Mirrors showEvent(): a hide event without an earlier counted show is ignored, so the area's
// calls stay in pairs.
void PortsView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!viewing_) return;
  viewing_ = false;
  area_.viewerDisappeared();
}

// The filter feeds presentPortsScreen(), so the whole look is worked out again, which also moves
// the on state to the chosen pill.
void PortsView::setFilter(PortsFilter filter) {
  filter_ = filter;
  refresh();
}

// Goes through the field rather than setting lookupText_ directly, so what the user sees and what
// is looked up stay the same. The textChanged handler does the rest.
void PortsView::setLookup(const QString& text) { search_->setText(text); }

// Works out look_ before anything else, because the lines and helpers below read it. Calling a
// helper ahead of that assignment would draw the previous scan.
void PortsView::refresh() {
  look_ = presentPortsScreen(area_.hasScannedPorts(), area_.devServers(), filter_, area_.context().home);
  page_->header()->setSubtitle(qText(look_.subtitle));
  // An absent text means there is no such button: the label is cleared and the button hidden. The
  // filter message below follows the same pattern.
  stopStray_->setText(qText(look_.stopLeftBehindText.value_or("")));
  stopStray_->setVisible(look_.stopLeftBehindText.has_value());
  body_->setCurrentIndex(look_.showsLoading ? 0 : 1);
  allPill_->setCount(look_.allCount);
  allPill_->setOn(filter_ == PortsFilter::all);
  strayPill_->setCount(look_.leftBehindCount);
  strayPill_->setOn(filter_ == PortsFilter::stray);
  protectedPill_->setCount(look_.protectedCount);
  protectedPill_->setOn(filter_ == PortsFilter::protected_);
  empty_->setVisible(look_.showsEmptyCard);
  filterMessage_->setText(qText(look_.filterMessage.value_or("")));
  filterMessage_->setVisible(look_.filterMessage.has_value());
  refreshSummary();
  refreshLookup();
  refreshGroups();
  refreshContainers();
  refreshOthers();
}

// Keeps a readout while its key stays the same and changes just its value, and builds a new one
// when the key differs. The lambdas capture locals by reference, which holds because they run
// within this call.
void PortsView::refreshSummary() {
  struct Made {
    std::string key;
    std::function<QWidget*()> make;
    std::string value;
  };
  const bool live = look_.serversLive;
  const bool alert = look_.leftBehindAlert;
  const std::vector<double>& memoryHistory = area_.serverMemoryHistory();
  const std::vector<double>& cpuHistory = area_.serverCPUHistory();
  // Each entry pairs a key with a way to build the readout and its current value. If the servers
  // value goes from 3 to 4 under the same caption, the key is equal and setValue() is enough. If
  // the alert turns on, "left calm" becomes "left alert" and the readout is rebuilt with another
  // tone and symbol. The order here is the order in the grid.
  const Made made[] = {
      {"servers " + look_.projectsCaption + (live ? " live" : ""),
       [&] {
         return new Readout("Dev servers", qText(look_.serversValue), QString(), qText(look_.projectsCaption),
                            StudioTone::neutral, new LiveDot(live ? StudioTone::green : StudioTone::neutral, live));
       },
       look_.serversValue},
      {std::string("left ") + (alert ? "alert" : "calm"),
       [&] {
         return new Readout("Left behind", qText(look_.leftBehindValue), QString(), qText(look_.leftBehindCaption),
                            alert ? StudioTone::accent : StudioTone::neutral,
                            new SymbolView(alert ? "exclamationmark.circle" : "checkmark.circle",
                                           alert ? Studio::accent : Studio::green, {18, 18}, 15, StudioWeight::medium));
       },
       look_.leftBehindValue},
      {"memory " + look_.memoryUnit,
       [&] {
         auto* sparkline = new Sparkline(memoryHistory, StudioTone::neutral, true);
         sparkline->setFixedSize(72, 22);
         return new Readout("Memory", qText(look_.memoryValue), qText(look_.memoryUnit), "Held by dev servers",
                            StudioTone::neutral, sparkline);
       },
       look_.memoryValue},
      {"cpu",
       [&] {
         auto* sparkline = new Sparkline(cpuHistory, StudioTone::green, true);
         sparkline->setFixedSize(72, 22);
         return new Readout("CPU", qText(look_.cpuValue), "%", "All servers together", StudioTone::neutral, sparkline);
       },
       look_.cpuValue},
  };
  QLayout* line = summary_->layout();
  // On the first pass this makes four pairs with null widgets; on later passes the size already
  // fits and nothing changes.
  readouts_.resize(std::size(made), {std::string(), nullptr});
  for (std::size_t index = 0; index < std::size(made); ++index) {
    // Binds by reference, so the new key and widget assigned below land in readouts_ for the next
    // pass to compare.
    auto& [key, widget] = readouts_[index];
    // The null check covers the first pass, when there is no widget yet whatever the key says.
    if (key != made[index].key || !widget) {
      QWidget* next = made[index].make();
      if (widget) {
        // replaceWidget() keeps the readout's place in the grid and gives back the old layout
        // item, which the caller then owns. Deleting that item doesn't delete the widget it held,
        // so the widget needs its own delete.
        delete line->replaceWidget(widget, next);
        delete widget;
      } else {
        line->addWidget(next);
      }
      key = made[index].key;
      widget = next;
    } else {
      // The cast holds because each make function above returns a Readout.
      static_cast<Readout*>(widget)->setValue(qText(made[index].value));
    }
  }
  // Indexes 2 and 3 are the memory and CPU entries of the array above, so reordering it means
  // changing these too. The histories are set here apart from the keys, so a new sample moves the
  // line without rebuilding the readout.
  if (auto* sparkline = readouts_[2].second->findChild<Sparkline*>()) sparkline->setValues(memoryHistory);
  if (auto* sparkline = readouts_[3].second->findChild<Sparkline*>()) sparkline->setValues(cpuHistory);
}

// Creates the panel for the first usable query, updates it for later ones and removes it when
// trimmedLookup() gives nothing.
void PortsView::refreshLookup() {
  const std::optional<std::string> query = trimmedLookup(lookupText_.toStdString());
  if (!query) {
    // Deleting null is harmless, so this also serves a pass without a panel. The pointer must be
    // cleared, as lookup() returns it and the next query tests it.
    delete lookup_;
    lookup_ = nullptr;
    // Hiding the slot matters for the gaps: a visible slot of no height would still get the
    // column's spacing of 16 on both sides, giving 32 between its neighbours.
    lookupSlot_->hide();
    return;
  }
  if (!lookup_) {
    lookup_ = new PortLookup(area_, inputs_.desktop, *query, lookupSlot_);
    lookupSlot_->layout()->addWidget(lookup_);
  } else {
    lookup_->setQuery(*query);
  }
  lookupSlot_->show();
}

void PortsView::refreshGroups() {
  // Must come before the visibility line, which asks the list whether any cards are left after
  // this update.
  cards_->show(look_.groups);
  groupsHolder_->setVisible(!cards_->empty());
}

void PortsView::refreshContainers() {
  const std::optional<std::vector<Container>>& containers = area_.containers();
  // No container list and an empty one are treated alike: the card goes and its slot closes.
  if (!containers || containers->empty()) {
    delete containers_;
    containers_ = nullptr;
    containersSlot_->hide();
    return;
  }
  if (!containers_) {
    containers_ = new ContainersCard(area_, *containers, containersSlot_);
    containersSlot_->layout()->addWidget(containers_);
  } else {
    // Updates the existing card, so it isn't torn down and rebuilt on each refresh.
    containers_->setContainers(*containers);
  }
  containersSlot_->show();
}

void PortsView::refreshOthers() {
  // Holds its own list, which is then moved into the new or the existing card.
  std::vector<DevServer> others = area_.otherListeners();
  if (others.empty()) {
    delete others_;
    others_ = nullptr;
    othersSlot_->hide();
    return;
  }
  if (!others_) {
    // The stored preference decides whether a new card starts expanded. The card is deleted when
    // the list runs empty, so this is also what brings the user's choice back when listeners
    // return.
    others_ = new OtherListeners(std::move(others), inputs_.preferences.showsOtherListeners(), othersSlot_);
    // Writes a change back at once, keeping the preference in step with the card for as long as it
    // exists.
    connect(others_, &OtherListeners::expandedChanged, this,
            [this](bool expanded) { inputs_.preferences.setShowsOtherListeners(expanded); });
    othersSlot_->layout()->addWidget(others_);
  } else {
    others_->setServers(std::move(others));
  }
  othersSlot_->show();
}

std::vector<ServerGroupCard*> PortsView::groupCards() const { return cards_->widgets(); }

bool PortsView::showsEmptyCard() const { return look_.showsEmptyCard; }

bool PortsView::showsLoading() const { return body_->currentIndex() == 0; }

// Tests isHidden() rather than isVisible(), because a widget inside a window that isn't shown yet
// is not visible even when it was never hidden.
QString PortsView::filterMessage() const { return filterMessage_->isHidden() ? QString() : filterMessage_->text(); }

// Keeps to one confirmation at a time and returns as soon as the dialog is open, without waiting
// for the answer. Callers must set confirmStopAll_ or confirmStopStray_ after this call: rejecting
// an earlier dialog runs its finished handler, which clears both.
StudioDialog* PortsView::openConfirmation(const StopConfirmation& texts, std::function<void()> confirmed) {
  if (confirmation_) confirmation_->reject();
  auto* box = new StudioDialog(this);
  // The dialog deletes itself once closed, and the QPointer in confirmation_ then turns null, so
  // confirmation() doesn't return a dangling pointer.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTitle(qText(texts.title));
  box->setMessage(qText(texts.message));
  QAbstractButton* stop = box->addButton(qText(texts.button), StudioDialog::Role::destructive);
  // Cancel is the default button, not the destructive one.
  box->setDefaultButton(box->addButton("Cancel", StudioDialog::Role::cancel));
  // Finished also fires when the dialog is dismissed without a button, so the clicked button is
  // compared with Stop and any other ending counts as no.
  connect(box, &QDialog::finished, this, [this, box, stop, confirmed = std::move(confirmed)] {
    const bool chosen = box->clickedButton() == stop;
    // Clears the pending state before running the action, so the action no longer finds a
    // confirmation marked as open.
    confirmStopAll_.reset();
    confirmStopStray_ = false;
    if (chosen) confirmed();
  });
  confirmation_ = box;
  box->open();
  return box;
}

void PortsView::confirmStopGroup(const ServerGroup& group) {
  const StopConfirmation texts = stopGroupConfirmation(group);
  // Copied into the callback, because the group may be a reference into look_.groups, which a
  // refresh replaces while the dialog is open. The confirmed stop therefore acts on the servers
  // the question was asked about.
  std::vector<DevServer> servers = group.servers;
  openConfirmation(texts, [this, servers] { area_.stopServers(servers); });
  // Set after the dialog opens, as opening may have just cleared it.
  confirmStopAll_ = group;
}

void PortsView::confirmStopLeftBehind() {
  // The count is for the text of the question; the confirmed call passes no list and leaves the
  // choice of servers to the area.
  openConfirmation(stopLeftBehindConfirmation(area_.leftBehindCount()), [this] { area_.stopLeftBehindServers(); });
  confirmStopStray_ = true;
}

#ifdef LW_DEMO
// Turns one key and its text into the same calls the user's input makes. A known key with an
// unusable value gives a message, and an unknown key is reported as such.
DemoKeyOutcome PortsView::applyDemoKey(std::string_view key, std::string_view value) {
  if (key == "lookup") {
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    setLookup(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return DemoKeyOutcome::applied();
  }
  if (key == "filter") {
    const std::optional<PortsFilter> filter = enumFromText<PortsFilter>(value);
    if (!filter) return DemoKeyOutcome::badValue("The filter is all, stray or protected.");
    setFilter(*filter);
    return DemoKeyOutcome::applied();
  }
  if (key == "listeners") {
    // The card exists just while there are other listeners, so without them there is nothing to
    // expand or collapse.
    if (!others_) return DemoKeyOutcome::badValue("There are no other listening apps to show.");
    if (value != "expanded" && value != "collapsed") {
      return DemoKeyOutcome::badValue("The listeners card is expanded or collapsed.");
    }
    others_->setExpanded(value == "expanded");
    // The card is the last on the page: bring it into view once laid out.
    QTimer::singleShot(100, this, [this] {
      // Checked again because a refresh during the 100 milliseconds may have deleted the card.
      if (others_) scroll_->ensureWidgetVisible(others_, 0, 0);
    });
    return DemoKeyOutcome::applied(nullptr, 400);
  }
  return DemoKeyOutcome::unknown();
}
#endif

}  // namespace lanternwick
