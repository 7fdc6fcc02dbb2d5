/*
 * Takes one share at a time from question to outcome. requestShare stores the plan and opens a
 * dialog; its answer leads to confirm, which starts the task, or to cancel, which forgets the
 * plan. The task's result, like that of an undo, ends in finish, which keeps or clears the failure
 * under the item's path. pending_ is emptied before sharing_ is set, so the two are not held
 * together.
 */
#include "Lanternwick/Screens/Config/InventoryShares.hpp"

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"
#include "Lanternwick/Model/Tasks.hpp"

#include <QAbstractButton>

namespace lanternwick {
namespace {

// Both lambdas keep a reference to the config area, so the naming must not outlive it.
ToolNaming naming(const ConfigArea& config) {
  return {[&config](std::string_view id) { return config.toolName(id); },
          [&config](const std::vector<std::string>& ids) {
            return config.toolNames(ids);
          }};
}

}  // namespace

InventoryShares::InventoryShares(ConfigArea& config, ConfigActions& actions, QObject* parent)
    : QObject(parent), config_(config), actions_(actions) {}

std::optional<std::string> InventoryShares::shareHelp(const Inventory::Item& item) const {
  if (config_.recentShares().contains(item.path)) return std::nullopt;
  const std::optional<SharePlan> plan = actions_.sharePlan(item);
  if (!plan) return std::nullopt;
  return "Give it to " + shareReachText(*plan, naming(config_)) + " too";
}

StudioDialog* InventoryShares::requestShare(const Inventory::Item& item, QWidget* over) {
  // An open dialog or a running share turns the request away. dialog_ is a QPointer, so it reads
  // as null once its dialog is deleted.
  if (dialog_ || sharing_) return nullptr;
  std::optional<SharePlan> plan = actions_.sharePlan(item);
  if (!plan) return nullptr;
  pending_ = PendingShare{item, *plan};
  // The "@" note reads the file as it is when the dialog opens.
  const std::optional<std::string> source =
      plan->kind == SharePlan::Kind::instructions ? config_.configHistory().readText(plan->source) : std::nullopt;
  const ShareDialogText text = shareDialogText(*plan, item, naming(config_), config_.context().home, source);
  dialog_ = new StudioDialog(over);
  dialog_->setTitle(qText(text.title));
  dialog_->setMessage(qText(text.message));
  QAbstractButton* share = dialog_->addButton(qText(text.button), StudioDialog::Role::confirm);
  dialog_->setDefaultButton(dialog_->addButton("Cancel", StudioDialog::Role::cancel));
  // confirm and cancel set dialog_ to null, so the lambda holds the dialog through a pointer of
  // its own. Ending the dialog without a click on the share button, as with Escape, counts as
  // cancelling.
  StudioDialog* box = dialog_;
  connect(box, &QDialog::finished, this, [this, box, share] {
    const bool confirmed = box->clickedButton() == share;
    box->deleteLater();
    if (confirmed) {
      confirm();
    } else {
      cancel();
    }
  });
  emit changed();
  dialog_->open();
  return dialog_;
}

void InventoryShares::confirm() {
  if (!pending_ || sharing_) return;
  PendingShare share = std::move(*pending_);
  pending_.reset();
  if (dialog_) {
    // Disconnected first, so that a dialog finishing later cannot run the lambda of requestShare
    // again. This matters when confirm is called directly instead of by the dialog.
    dialog_->disconnect(this);
    dialog_->deleteLater();
    dialog_ = nullptr;
  }
  sharing_ = share.item.path;
  emit changed();
  // Dropped with the page: a share that ends after it is gone changes nothing here.
  Tasks::apply(actions_.runShare(share.plan, share.item), this,
               [this, path = share.item.path](std::optional<std::string> failure) {
                 // Cleared before finish sends changed, so the rows redraw with no share running.
                 sharing_.reset();
                 finish(path, std::move(failure));
               });
}

void InventoryShares::cancel() {
  pending_.reset();
  if (dialog_) {
    dialog_->disconnect(this);
    dialog_->deleteLater();
    dialog_ = nullptr;
  }
  emit changed();
}

void InventoryShares::undo(const Inventory::Item& item) {
  // The path is copied now because the item is only a reference and the task may end later.
  Tasks::apply(actions_.undoShare(item), this,
               [this, path = item.path](std::optional<std::string> failure) { finish(path, std::move(failure)); });
}

void InventoryShares::finish(const std::string& path, std::optional<std::string> failure) {
  if (failure) {
    errors_[path] = std::move(*failure);
  } else {
    // A success also removes the failure an earlier try left for this path.
    errors_.erase(path);
  }
  emit changed();
}

StudioDialog* InventoryShares::dialog() const { return dialog_.data(); }

}  // namespace lanternwick
