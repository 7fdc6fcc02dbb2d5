#pragma once

// The main window's first screen: a greeting, when the configs were last
// checked and a "Check again" button; then the headline that says what needs
// the user (configuration errors, servers left behind) with the buttons that
// deal with both, the agents running now, the three summary cards, the
// folders worth watching and one line that sums up the last check.
//
// While shown it counts as a viewer of live data (the model refreshes
// servers and sessions at its fast pace), and its greeting follows the hour
// on a one-minute tick.

#include "Lanternwick/Model/Overview/OverviewPage.hpp"

#include <QWidget>

#include <memory>
#include <vector>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QAbstractButton;
class QScrollArea;

namespace lanternwick {

class AgentStrip;
class AppModel;
class OverviewCards;
class RefreshButton;
class ScheduledCall;
class StudioBanner;
class StudioPage;
class StudioText;
class SuggestionBanner;

#ifdef LW_DEMO
class OverviewView final : public QWidget, public DemoControls {
#else
class OverviewView final : public QWidget {
#endif
  Q_OBJECT
 public:
  explicit OverviewView(AppModel& model, QWidget* parent = nullptr);
  ~OverviewView() override;

  StudioPage* page() const { return page_; }
  RefreshButton* checkAgainButton() const { return checkAgain_; }
  StudioBanner* headlineBanner() const { return headline_; }
  const HeadlineLook& headlineLook() const { return headlineLook_; }
  // The headline's buttons; none when the headline has no such button.
  QAbstractButton* stopButton() const { return stop_; }
  QAbstractButton* errorsButton() const { return errors_; }
  // The strip, while live sessions show; else none.
  AgentStrip* agentStrip() const;
  OverviewCards* cards() const { return cards_; }
  std::vector<SuggestionBanner*> suggestionBanners() const;
  // The pack's problem as shown; empty when it is hidden.
  QString packErrorText() const;
  // The check line as one text; empty while it is hidden.
  QString checkLineText() const;
  // The widgets of the column, top to bottom, that are shown.
  std::vector<QWidget*> shownBlocks() const;

#ifdef LW_DEMO
  // "scroll=bottom" scrolls the page to its end (the check line).
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

  void checkAgain();
  void stopLeftBehind();
  void seeErrors();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  void refreshHeader();
  void refreshHeadline();
  void refreshSuggestions();
  void scheduleTick();

  AppModel& model_;
  StudioPage* page_;
  QScrollArea* scroll_;
  RefreshButton* checkAgain_;
  QWidget* column_;
  QWidget* packError_;
  StudioText* packErrorText_;
  QWidget* headlineSlot_;
  StudioBanner* headline_ = nullptr;
  HeadlineLook headlineLook_;
  QAbstractButton* stop_ = nullptr;
  QAbstractButton* errors_ = nullptr;
  AgentStrip* strip_;
  OverviewCards* cards_;
  QWidget* suggestionsSlot_;
  std::vector<FolderSuggestion> shownSuggestions_;
  QWidget* checkLine_;
  bool viewing_ = false;
  std::shared_ptr<ScheduledCall> tick_;
};

}  // namespace lanternwick
