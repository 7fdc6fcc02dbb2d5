#pragma once

// The Config screen's inventory: six kind tiles with their counts, one
// search shared by every kind, and the list of the kind chosen: MCP servers
// as one card per name (with "Check all"), hooks, skills, subagents,
// instruction files (skills and instruction files can be shared), or the
// config files.
//
// Cards and rows are kept by their ids while the search or the model
// changes, so typing never rebuilds the page or loses its scroll.
//
// Screen-kit keys: `kind=<tile>` ("mcp", "hooks", "skills", "subagents",
// "instructions", "files"), `search=<text>`, and `copy=<server name>`, which
// opens the confirmation of that card's first copy choice.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "LanternwickKit/Config/Inventory.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace lanternwick {

class Chip;
class ConfigActions;
class ConfigArea;
class Desktop;
class ConfigFilesList;
class InventoryShares;
class KindTile;
class SessionsArea;
class MCPServerCard;
class SearchField;
class StudioDialog;
class StudioEmptyState;
class StudioText;

// One hook: its event and tool, its command, where it is written.
class InventoryHookRow final : public QWidget {
  Q_OBJECT
 public:
  InventoryHookRow(ConfigArea& config, ConfigActions& actions, const Inventory::Hook& hook, QWidget* parent = nullptr);
  // Draws a changed hook anew in this row.
  void setHook(const Inventory::Hook& hook);
  QString commandText() const;

 private:
  ConfigArea& config_;
  ConfigActions& actions_;
  Inventory::Hook hook_;
  QWidget* card_ = nullptr;
  QWidget* command_ = nullptr;
};

// One skill, subagent or instruction file, with its chips and, where the
// list shares, the Share button and the share status line.
class InventoryItemRow final : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString symbol;
    bool skillExtras = false;
    bool sharing = false;
  };
  // The skills' use comes from `sessions`.
  InventoryItemRow(ConfigArea& config, ConfigActions& actions, const SessionsArea& sessions, Desktop& desktop,
                   InventoryShares& shares, Inventory::Item item, Options options, QWidget* parent = nullptr);
  const Inventory::Item& item() const { return item_; }
  // Draws a changed item (same path) anew in this row.
  void setItem(Inventory::Item item);
  void setSameNameCount(int count);
  // Redraws the chips and the share parts from the model and the shares.
  void refresh();

  // For tests: "" when absent.
  QString duplicateText() const;
  QString useText() const;
  QString useHelp() const;
  QAbstractButton* shareButton() const { return share_; }
  QAbstractButton* undoButton() const { return undo_; }
  // The status line: the failure, the shared text, or "".
  QString statusText() const;

 private:
  void build();

  ConfigArea& config_;
  ConfigActions& actions_;
  const SessionsArea& sessions_;
  Desktop& desktop_;
  InventoryShares& shares_;
  Inventory::Item item_;
  Options options_;
  int sameNameCount_ = 1;
  QWidget* card_ = nullptr;
  QWidget* chips_ = nullptr;
  Chip* duplicate_ = nullptr;
  Chip* use_ = nullptr;
  QAbstractButton* share_ = nullptr;
  QWidget* shareSpinner_ = nullptr;
  QWidget* status_ = nullptr;
  QString statusText_;
  QAbstractButton* undo_ = nullptr;
};

// Where the Files kind shows the config files list, and its search.
QWidget* makeFilesKindView(ConfigArea& config, ConfigActions& actions, const QString& search, QWidget* parent);
void setFilesKindSearch(QWidget* view, const QString& search);

#ifdef LW_DEMO
class InventoryView final : public QWidget, public DemoControls {
#else
class InventoryView final : public QWidget {
#endif
  Q_OBJECT
 public:
  InventoryView(ConfigArea& config, const ConfigView::Inputs& inputs, QWidget* parent = nullptr);
  ~InventoryView() override;

  InventoryKind kind() const { return kind_; }
  void setKind(InventoryKind kind);
  QString search() const { return search_; }
  void setSearch(const QString& text);

  KindTile* tile(InventoryKind kind) const;
  SearchField* searchField() const { return searchField_; }
  QAbstractButton* checkAllButton() const { return checkAll_; }
  InventoryShares& shares() const { return *shares_; }
  QScrollArea* scrollArea() const { return scroll_; }

  // What the list shows now, in order.
  std::vector<MCPServerCard*> cards() const;
  std::vector<InventoryHookRow*> hookRows() const;
  std::vector<InventoryItemRow*> itemRows() const;
  QWidget* filesView() const { return filesView_; }
  ConfigFilesList* filesList() const;
  // The empty state's texts while it shows, else "".
  QString emptyTitle() const;
  QString emptyMessage() const;

  // "Check all": every MCP server of the inventory, hidden ones too.
  void checkAll();
  // Checks the servers, first asking to run the commands of each project
  // whose own servers the user hasn't allowed yet.
  void requestChecks(std::vector<Inventory::MCPServer> servers);
  StudioDialog* trustConfirmation() const;

#ifdef LW_DEMO
  bool showDemoTab(std::string_view tab) override;
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

 private:
  void refreshTiles();
  void refreshTools();
  void refreshList();
  void makeLists();
  void clearList();
  void showMCP();
  void showHooks();
  void showItems(const std::vector<Inventory::Item>& items);
  void showFiles();
  void showEmpty(bool empty);
  void loadSkillUseIfNeeded();
  void askTrust(std::vector<Inventory::MCPServer> servers, std::set<std::string> asked);

  ConfigArea& config_;
  ConfigView::Inputs inputs_;
  InventoryShares* shares_;
  InventoryKind kind_ = InventoryKind::mcp;
  QString search_;
  std::map<InventoryKind, KindTile*> tiles_;
  SearchField* searchField_ = nullptr;
  StudioText* note_ = nullptr;
  QAbstractButton* checkAll_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  StudioEmptyState* empty_ = nullptr;
  QString emptyTitle_;
  QString emptyMessage_;
  // An item row with the count of items of its name in the kind's list.
  struct ItemRow {
    Inventory::Item item;
    int sameNameCount = 1;
    bool operator==(const ItemRow&) const = default;
  };
  std::unique_ptr<KeyedList<MCPCardGroup, std::string, MCPServerCard>> cards_;
  std::unique_ptr<KeyedList<Inventory::Hook, std::string, InventoryHookRow>> hooks_;
  std::unique_ptr<KeyedList<ItemRow, std::string, InventoryItemRow>> items_;
  QWidget* filesView_ = nullptr;
  QPointer<StudioDialog> trustConfirmation_;
};

}  // namespace lanternwick
