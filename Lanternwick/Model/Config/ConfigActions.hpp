#pragma once

// The user's changes to agent configuration files: the pack's automatic
// fixes and their undo, putting back a saved version, copying a skill or
// instruction file to the other tools and undoing that, and what hands files
// to other programs (the Markdown write-up, the editor).
//
// Every change goes through the Kit's fixer, share runner and history, which
// save a copy of a file before they change it. Fixes, undo and sharing run in
// the userInitiated pool on copies; back on the GUI thread the history list is
// reloaded and the configuration check awaited before the answer comes. A
// restore runs on the GUI thread and reports through `lastError`.
//
// The asynchronous actions answer with one failure sentence, or none when
// all went well.

#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "LanternwickKit/Config/Inventory.hpp"
#include "LanternwickKit/Config/SharePlan.hpp"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

class ConfigActions final : public QObject {
 public:
  using Outcome = std::optional<std::string>;

  // What the root lends: its check (over the settings' watched folders) and
  // its error line; each does nothing until given.
  struct Hooks {
    std::function<QFuture<void>()> runCheck = [] {
      return Tasks::finished();
    };
    std::function<void(std::optional<std::string>)> setLastError = [](std::optional<std::string>) {
    };
  };

  ConfigActions(ModelContext& context, ConfigArea& area, Hooks hooks, QObject* parent = nullptr);

  void restore(const ConfigHistory::Version& version);

  // Applies the fixable ones in order (one per rule and file), stopping at
  // the first failure; `recentFixes` becomes what was applied.
  QFuture<Outcome> applyFixes(const std::vector<Finding>& findings);
  // Puts `recentFixes` back, last first; emptied when all went back.
  QFuture<Outcome> undoLastFix();

  // None without a pack or report, or when the item's file isn't in the report.
  std::optional<SharePlan> sharePlan(const Inventory::Item& item) const;
  QFuture<Outcome> runShare(const SharePlan& plan, const Inventory::Item& item);
  QFuture<Outcome> undoShare(const Inventory::Item& item);

  std::string fixReport(const std::vector<Finding>& findings) const;

  void openInEditor(const std::string& path, int line);

  static constexpr std::string_view checkFirstSentence = "Check your configs first.";

 private:
  // Reloads the history list, awaits the check, then answers.
  QFuture<Outcome> answerAfterCheck(Outcome outcome);

  ModelContext& context_;
  ConfigArea& area_;
  Hooks hooks_;
};

}  // namespace lanternwick
