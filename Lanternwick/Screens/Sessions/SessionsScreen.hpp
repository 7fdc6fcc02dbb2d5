#pragma once

// The Sessions section: the page header with its subtitle, the Live, Usage
// and Search tabs and, on Usage, "Read again"; under it only the chosen tab's
// view, made anew each time its tab is chosen. The screen counts as one live
// viewer of the model while it is shown, whichever tab shows.
//
// Screen-kit keys: the tabs "live", "usage" and "search"; "search=<text>"
// types into the search field (on the Search tab).

#include "Lanternwick/Model/Sessions/SearchPresenter.hpp"

#include <QWidget>

#include <functional>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

namespace lanternwick {

class ConfigArea;
class Desktop;
class RefreshButton;
class ServersArea;
class SessionsArea;
class StudioPage;
class StudioTabs;
class ViewPreferences;
struct ModelContext;

#ifdef LW_DEMO
class SessionsScreen final : public QWidget, public DemoControls {
#else
class SessionsScreen final : public QWidget {
#endif
  Q_OBJECT
 public:
  // What the screen and its views use beside the sessions area: the shared
  // context (the home folder, the clock, the scheduler), the desktop, the
  // configuration area (the loaded pack's prices and the tools' names, and
  // when the pack changes), the servers area (each process's CPU samples),
  // the view preferences (the usage range), and the count of live screens
  // shown, which starts and stops the server refreshes.
  struct Inputs {
    const ModelContext& context;
    Desktop& desktop;
    ConfigArea& config;
    ServersArea& servers;
    ViewPreferences& preferences;
    std::function<void()> viewerAppeared;
    std::function<void()> viewerDisappeared;
  };

  SessionsScreen(SessionsArea& sessions, Inputs inputs, QWidget* parent = nullptr);
  ~SessionsScreen() override;

  SessionsTab tab() const { return tab_; }
  void showTab(SessionsTab tab);
  QWidget* body() const { return body_; }
  QString subtitle() const;
  // "Read again"; null off the Usage tab.
  RefreshButton* readAgain() const { return readAgain_; }
  StudioTabs* tabs() const { return tabs_; }

#ifdef LW_DEMO
  bool showDemoTab(std::string_view tab) override;
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateHeader();

  SessionsArea& sessions_;
  Inputs inputs_;
  SessionsTab tab_ = SessionsTab::live;
  StudioPage* page_ = nullptr;
  StudioTabs* tabs_ = nullptr;
  QWidget* holder_ = nullptr;
  QWidget* actions_ = nullptr;
  QWidget* body_ = nullptr;
  RefreshButton* readAgain_ = nullptr;
  bool viewing_ = false;
};

}  // namespace lanternwick
