#pragma once

// The Servers screen: the dev servers grouped by project with four readouts
// over them, a port or name lookup, filters for the servers left behind and
// the protected ones, the running containers and the other listening apps.
// It stops one project's servers or every server left behind after asking.
// Everything it shows is worked out afresh from the area on each scan; its
// cards and rows are kept by id, so the lookup, the filter and the scroll
// position survive. While shown it counts as a screen with live data.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/Model/Servers/PortGroups.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QScrollArea;
class QStackedWidget;

namespace lanternwick {

class ContainersCard;
class Desktop;
class EmptyServersCard;
class FilterPill;
class OtherListeners;
class PortLookup;
class RefreshButton;
class SearchField;
class ServerGroupCard;
class StudioButton;
class StudioPage;
class StudioText;
class ViewPreferences;

#ifdef LW_DEMO
class PortsView final : public QWidget, public DemoControls {
#else
class PortsView final : public QWidget {
#endif
  Q_OBJECT
 public:
  // What the screen uses beside the servers area: the desktop opens a
  // server's page or folder; the preferences keep whether the other
  // listening apps show.
  struct Inputs {
    Desktop& desktop;
    ViewPreferences& preferences;
  };

  PortsView(ServersArea& area, Inputs inputs, QWidget* parent = nullptr);
  ~PortsView() override;

#ifdef LW_DEMO
  // The screen kit's keys: lookup=<text>, filter=all|stray|protected,
  // listeners=expanded|collapsed.
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

  PortsFilter filter() const { return filter_; }
  void setFilter(PortsFilter filter);
  void setLookup(const QString& text);

  const PortsScreenLook& look() const { return look_; }
  StudioPage* page() const { return page_; }
  SearchField* searchField() const { return search_; }
  RefreshButton* refreshButton() const { return refresh_; }
  StudioButton* stopLeftBehindButton() const { return stopStray_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The cards as shown, in order.
  std::vector<ServerGroupCard*> groupCards() const;
  PortLookup* lookup() const { return lookup_; }
  ContainersCard* containersCard() const { return containers_; }
  OtherListeners* otherListeners() const { return others_; }
  bool showsEmptyCard() const;
  bool showsLoading() const;
  QString filterMessage() const;

  // Opens the confirmation to stop a group's servers, or those left behind.
  void confirmStopGroup(const ServerGroup& group);
  void confirmStopLeftBehind();
  // The confirmation showing, if any.
  StudioDialog* confirmation() const { return confirmation_; }
  const std::optional<ServerGroup>& confirmStopAll() const { return confirmStopAll_; }
  bool confirmStopStray() const { return confirmStopStray_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  void refreshSummary();
  void refreshGroups();
  void refreshLookup();
  void refreshContainers();
  void refreshOthers();
  StudioDialog* openConfirmation(const StopConfirmation& texts, std::function<void()> confirmed);

  ServersArea& area_;
  Inputs inputs_;
  PortsFilter filter_ = PortsFilter::all;
  QString lookupText_;
  std::optional<ServerGroup> confirmStopAll_;
  bool confirmStopStray_ = false;
  bool viewing_ = false;
  PortsScreenLook look_;

  StudioPage* page_ = nullptr;
  StudioButton* stopStray_ = nullptr;
  RefreshButton* refresh_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  QWidget* summary_ = nullptr;
  std::vector<std::pair<std::string, QWidget*>> readouts_;  // each with what it was made from
  SearchField* search_ = nullptr;
  FilterPill* allPill_ = nullptr;
  FilterPill* strayPill_ = nullptr;
  FilterPill* protectedPill_ = nullptr;
  QWidget* lookupSlot_ = nullptr;
  PortLookup* lookup_ = nullptr;
  EmptyServersCard* empty_ = nullptr;
  QWidget* groupsHolder_ = nullptr;
  std::unique_ptr<KeyedList<ServerGroup, std::string, ServerGroupCard>> cards_;
  StudioText* filterMessage_ = nullptr;
  QWidget* containersSlot_ = nullptr;
  ContainersCard* containers_ = nullptr;
  QWidget* othersSlot_ = nullptr;
  OtherListeners* others_ = nullptr;
  QPointer<StudioDialog> confirmation_;
};

}  // namespace lanternwick
