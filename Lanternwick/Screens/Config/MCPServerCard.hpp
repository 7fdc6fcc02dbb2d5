#pragma once

// One MCP server name across the agent tools: a row per entry (the tool,
// what it starts or calls, the last check, where it applies), whether the
// entries agree, a live check, and "Make Them Match", which copies one
// entry's setup into the tools that lack it after a confirmation.
//
// The card gets the entries the search shows (rows, the agreement chip and
// Check use those) and every entry of the name (copy choices and the entry a
// copy replaces come from those, so a search can't make it offer a copy a
// tool already has).

#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "LanternwickKit/Config/Inventory.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace lanternwick {

class StudioMenu;

class Chip;
class ConfigArea;
class IconTile;
class MarkdownLabel;
class MCPResultLabel;
class StudioDialog;
class StudioText;

class MCPServerCard final : public QWidget {
  Q_OBJECT
 public:
  MCPServerCard(ConfigArea& config, const ConfigView::Inputs& inputs, std::string name,
                std::vector<Inventory::MCPServer> shown, std::vector<Inventory::MCPServer> all,
                QWidget* parent = nullptr);

  const std::string& name() const { return name_; }
  void setEntries(std::vector<Inventory::MCPServer> shown, std::vector<Inventory::MCPServer> all);
  const std::vector<Inventory::MCPServer>& shownEntries() const { return shown_; }
  // What Check does with the shown entries; by default they are checked as the
  // settings trust their projects.
  void setCheckHandler(std::function<void(std::vector<Inventory::MCPServer>)> handler) {
    checkHandler_ = std::move(handler);
  }

  std::vector<MCPSyncChoice> syncChoices() const;
  // Sets the pending choice and opens its confirmation (as the menu does).
  void choose(const MCPSyncChoice& choice);
  StudioDialog* confirmation() const;
  // Starts the copy run of the pending choice (as "Copy Setup" does).
  void confirmCopy();
  bool syncing() const { return syncing_; }
  const std::optional<std::string>& syncError() const { return syncError_; }

  // For tests and the kit.
  QToolButton* copyMenuButton() const { return copyButton_; }
  StudioMenu* copyMenu() const { return menu_; }
  QAbstractButton* checkButton() const { return checkButton_; }
  QString subtitleText() const;
  QString headerSymbol() const { return headerSymbol_; }
  // "Same everywhere", "Set up differently" or "" without the chip.
  QString agreementText() const;
  MCPResultLabel* resultLabel(std::size_t entry) const;
  QString scopeText(std::size_t entry) const;
  QString scopeHelp(std::size_t entry) const;
  QString targetText(std::size_t entry) const;

 private:
  void refresh();
  void rebuildRows();
  void refreshResults();
  void runNextCopy(std::shared_ptr<MCPSyncChoice> choice, std::size_t index);

  ConfigArea& config_;
  ConfigView::Inputs inputs_;
  std::string name_;
  std::vector<Inventory::MCPServer> shown_;
  std::vector<Inventory::MCPServer> all_;
  std::function<void(std::vector<Inventory::MCPServer>)> checkHandler_;
  std::optional<MCPSyncChoice> pending_;
  std::optional<std::string> syncError_;
  bool syncing_ = false;

  QString headerSymbol_;
  QVBoxLayout* headerIconHolder_ = nullptr;
  StudioText* subtitle_ = nullptr;
  Chip* agreement_ = nullptr;
  QWidget* agreementHolder_ = nullptr;
  QToolButton* copyButton_ = nullptr;
  StudioMenu* menu_ = nullptr;
  QAbstractButton* checkButton_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::vector<MCPResultLabel*> results_;
  std::vector<StudioText*> scopes_;
  std::vector<QWidget*> targets_;
  QWidget* errorLine_ = nullptr;
  MarkdownLabel* errorText_ = nullptr;
  QPointer<StudioDialog> confirmation_;
};

}  // namespace lanternwick
