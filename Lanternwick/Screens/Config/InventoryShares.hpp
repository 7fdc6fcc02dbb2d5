#pragma once

// The inventory page's sharing state: the share awaiting confirmation, the
// item whose share runs, and each item's last share or undo failure. The
// page owns one; its item rows read it and ask it to share or undo, and it
// says `changed` after each step so every row can redraw (while one share
// runs, every Share button is disabled).

#include "LanternwickKit/Config/Inventory.hpp"
#include "LanternwickKit/Config/SharePlan.hpp"

#include <QObject>
#include <QPointer>

#include <map>
#include <optional>
#include <string>

class QWidget;

namespace lanternwick {

class ConfigActions;
class ConfigArea;
class StudioDialog;

class InventoryShares final : public QObject {
  Q_OBJECT
 public:
  struct PendingShare {
    Inventory::Item item;
    SharePlan plan;
  };

  InventoryShares(ConfigArea& config, ConfigActions& actions, QObject* parent = nullptr);

  const std::optional<PendingShare>& pendingShare() const { return pending_; }
  const std::optional<std::string>& sharing() const { return sharing_; }
  const std::map<std::string, std::string>& shareErrors() const { return errors_; }

  // "Give it to <tools> too" when the item can be shared now, else none.
  std::optional<std::string> shareHelp(const Inventory::Item& item) const;
  // Makes the plan, sets it pending and opens the confirmation over `over`.
  // Nothing when the item has no plan.
  StudioDialog* requestShare(const Inventory::Item& item, QWidget* over);
  StudioDialog* dialog() const;
  // What "Share" / "Replace and Share" and Cancel do.
  void confirm();
  void cancel();
  void undo(const Inventory::Item& item);

 signals:
  void changed();

 private:
  void finish(const std::string& path, std::optional<std::string> failure);

  ConfigArea& config_;
  ConfigActions& actions_;
  std::optional<PendingShare> pending_;
  std::optional<std::string> sharing_;
  std::map<std::string, std::string> errors_;
  QPointer<StudioDialog> dialog_;
};

}  // namespace lanternwick
