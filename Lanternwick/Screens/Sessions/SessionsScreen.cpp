/*
 * Shows one tab's view at a time under a shared page header and tells the model when the screen
 * starts and stops being viewed. A choice in the tabs reaches showTab, which replaces body_, adds
 * or removes the "Read again" button and ends in updateHeader. That same updateHeader runs when
 * the watched session fields change, so the subtitle and the button's busy state follow the model.
 * viewing_ pairs viewerAppeared with viewerDisappeared across show, hide and destruction.
 */
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"

#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "Lanternwick/Screens/Sessions/LiveSessionsList.hpp"
#include "Lanternwick/Screens/Sessions/SessionSearchView.hpp"
#include "Lanternwick/Screens/Sessions/UsageView.hpp"

#include <QBoxLayout>

namespace lanternwick {

SessionsScreen::SessionsScreen(SessionsArea& sessions, Inputs inputs, QWidget* parent)
    : QWidget(parent), sessions_(sessions), inputs_(std::move(inputs)) {
  setObjectName(QString::fromUtf8(toText(Section::sessions)));
  QList<TabOption> options;
  for (const SessionsTab tab : {SessionsTab::live, SessionsTab::usage, SessionsTab::search}) {
    // The enum's integer value is the option's id; the selectionChanged handler casts it back to a
    // SessionsTab.
    options.push_back({static_cast<int>(tab), qText(sessionsTabTitle(tab))});
  }
  tabs_ = new StudioTabs(options, static_cast<int>(tab_));
  connect(tabs_, &StudioTabs::selectionChanged, this,
          [this](const QVariant& value) { showTab(static_cast<SessionsTab>(value.toInt())); });
  actions_ = new QWidget;
  new QHBoxLayout(actions_);
  actions_->layout()->setContentsMargins(0, 0, 0, 0);
  holder_ = new QWidget;
  new QVBoxLayout(holder_);
  holder_->layout()->setContentsMargins(0, 0, 0, 0);
  page_ = new StudioPage(QStringLiteral("Sessions"), QString(), holder_, tabs_, {actions_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  // The first body is made here because tab_ already starts as live, so showTab(live) would return
  // at once.
  body_ = new LiveSessionsList(sessions_, inputs_);
  holder_->layout()->addWidget(body_);
  updateHeader();
  // The first four fields feed the subtitle; isLoadingUsage drives the busy state of "Read again".
  onChange(sessions_,
           {SessionsArea::Field::liveSessions, SessionsArea::Field::lastSearch, SessionsArea::Field::isSearching,
            SessionsArea::Field::searchResults, SessionsArea::Field::isLoadingUsage},
           this, [this] { updateHeader(); });
}

// A screen destroyed while viewed still gives back its viewerAppeared, so the count of live
// screens stays balanced.
SessionsScreen::~SessionsScreen() {
  if (viewing_) inputs_.viewerDisappeared();
}

void SessionsScreen::showTab(SessionsTab tab) {
  if (tab == tab_) return;
  // Stored before the tabs are set: if setSelection signals a change, the nested showTab finds the
  // tab already current and returns.
  tab_ = tab;
  tabs_->setSelection(static_cast<int>(tab));
  delete body_;
  switch (tab) {
    case SessionsTab::live: body_ = new LiveSessionsList(sessions_, inputs_); break;
    case SessionsTab::usage: body_ = new UsageView(sessions_, inputs_); break;
    case SessionsTab::search: body_ = new SessionSearchView(sessions_, inputs_); break;
  }
  holder_->layout()->addWidget(body_);
  // Shown now rather than at the next turn of the event loop, so the view's
  // first show (and the load it may start) comes with the switch.
  if (holder_->isVisible()) body_->show();
  // Cleared as well as deleted, because updateHeader tests this pointer on its way out and on
  // later model changes.
  delete readAgain_;
  readAgain_ = nullptr;
  if (tab == SessionsTab::usage) {
    readAgain_ = new RefreshButton(QStringLiteral("Read again"), sessions_.isLoadingUsage(), true,
                                   [this] { return sessions_.loadUsage(); });
    actions_->layout()->addWidget(readAgain_);
  }
  updateHeader();
}

QString SessionsScreen::subtitle() const {
  return qText(sessionsSubtitle(tab_, sessions_.liveSessions().size(), sessions_.lastSearch(), sessions_.isSearching(),
                                sessions_.searchResults().size()));
}

void SessionsScreen::updateHeader() {
  page_->header()->setSubtitle(subtitle());
  if (readAgain_) readAgain_->setBusy(sessions_.isLoadingUsage());
}

void SessionsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt also sends show and hide events when a window is restored or minimised; the flag lets one
  // appearance count once until a hide ends it.
  if (viewing_) return;
  viewing_ = true;
  inputs_.viewerAppeared();
}

void SessionsScreen::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!viewing_) return;
  viewing_ = false;
  inputs_.viewerDisappeared();
}

#ifdef LW_DEMO
bool SessionsScreen::showDemoTab(std::string_view tab) {
  const std::optional<SessionsTab> chosen = sessionsTabFromText(tab);
  if (!chosen) return false;
  showTab(*chosen);
  return true;
}

DemoKeyOutcome SessionsScreen::applyDemoKey(std::string_view key, std::string_view value) {
  if (key != "search") return DemoKeyOutcome::unknown();
  // The cast gives null while another tab's view is the body, so the key is refused rather than
  // switching tabs itself.
  auto* search = qobject_cast<SessionSearchView*>(body_);
  if (!search) return DemoKeyOutcome::badValue("the search field is on the Search tab.");
  search->setQuery(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  // Past the search's debounce, so the results show.
  return DemoKeyOutcome::applied(nullptr, 400);
}
#endif

}  // namespace lanternwick
