/*
 * Carries out the changes a user asks for on configuration files and keeps the records needed to
 * undo them. An action takes what it needs from `ConfigArea` on the GUI thread, hands copies to a
 * background job, and on return stores the applied records in the area, where the matching undo
 * looks for them. Most paths then end in `answerAfterCheck`, so the caller hears the outcome once
 * the lists reflect the files again. `restore` works in place instead, and the share plan and the
 * write-up only read.
 */
#include "Lanternwick/Model/Config/ConfigActions.hpp"

#include "Lanternwick/Model/Answers.hpp"
#include "LanternwickKit/Config/FixReport.hpp"
#include "LanternwickKit/Config/ShareRunner.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <QMetaObject>

#include <filesystem>
#include <set>

namespace lanternwick {

namespace {

using Outcome = ConfigActions::Outcome;

// Last record first; the first failure stops the walk and is the answer.
Outcome undoAll(ConfigHistory& history, const std::vector<ConfigFixer::Applied>& records) {
  // Two rules can fix the same file one after the other, so the newest change has to come off
  // first: records A, B, C are undone as C, B, A. If B fails, C is already back and A isn't tried.
  for (auto record = records.rbegin(); record != records.rend(); ++record)
    if (auto undone = ConfigFixer::undoApplied(history, *record); !undone) return undone.error().message;
  return std::nullopt;
}

// Holds both results because a run that fails midway has still changed files: with the third of
// five fixes failing, `applied` has two records and `failure` the message.
struct FixRun {
  std::vector<ConfigFixer::Applied> applied;
  Outcome failure;
};

}  // namespace

ConfigActions::ConfigActions(ModelContext& context, ConfigArea& area, Hooks hooks, QObject* parent)
    : QObject(parent), context_(context), area_(area), hooks_(std::move(hooks)) {}

// The outcome passes through unchanged; a failed action gets its check too, since it may have
// changed some files before it stopped.
QFuture<Outcome> ConfigActions::answerAfterCheck(Outcome outcome) {
  area_.reloadHistory();
  return answerAfter<Outcome>(hooks_.runCheck(), this, [outcome = std::move(outcome)] { return readyAnswer(outcome); });
}

void ConfigActions::restore(const ConfigHistory::Version& version) {
  // On failure the error line is set and the method ends, with no reload and no check.
  if (auto restored = area_.configHistory().restore(version); !restored) {
    hooks_.setLastError("Couldn't restore " + displaySafePath(version.path, context_.home) + ": " +
                        restored.error().message);
    return;
  }
  area_.reloadHistory();
  // Queued, so the check starts from a later turn of the event loop, after `restore` has returned
  // to its caller. Being bound to `this`, the call is dropped if the object is destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { hooks_.runCheck(); }, Qt::QueuedConnection);
}

QFuture<Outcome> ConfigActions::applyFixes(const std::vector<Finding>& findings) {
  const auto& report = area_.report();
  if (!area_.pack() || !report) return readyAnswer<Outcome>(std::string(checkFirstSentence));

  std::vector<Finding> candidates;
  std::set<std::string> seen;
  for (const auto& finding : findings) {
    // `fixableFindings` comes from the steps after the last check, so findings not in that set are
    // passed over without an error. If none remain, the job still runs and `recentFixes` becomes
    // empty.
    if (!area_.fixableFindings().contains(finding.id())) continue;
    // The key joins rule and path: two findings of one rule in one file give one candidate, the
    // first; a second rule in that file gives another.
    if (seen.insert(finding.ruleID + "|" + finding.path).second) candidates.push_back(finding);
  }
  std::map<std::string, DiscoveredFile> files;
  for (const auto& file : report->files) files.emplace(file.path, file);  // the first record of a path counts

  // The job works on copies of the pack, files and versions, because the area may replace its own
  // on the GUI thread meanwhile. The history is shared, and the captured pointer keeps it alive.
  auto job = context_.tasks.run(Priority::userInitiated, [pack = *area_.pack(), home = context_.home,
                                                          history = area_.sharedHistory(),
                                                          candidates = std::move(candidates), files = std::move(files),
                                                          versions = report->toolVersions] {
    const ConfigFixer fixer(pack, home, *history);
    FixRun run;
    for (const auto& finding : candidates) {
      auto file = files.find(finding.path);
      // A finding whose path has no record in the report is still tried, with no file given; the
      // fixer decides what that means.
      auto applied = fixer.apply(finding, file == files.end() ? std::nullopt : std::optional(file->second), versions);
      if (!applied) {
        run.failure = applied.error().message;
        break;
      }
      run.applied.push_back(std::move(*applied));
    }
    return run;
  });
  return answerAfter<Outcome>(job, this, [this](FixRun run) {
    // Stored before the failure is looked at, so the fixes made before a failure can be undone.
    area_.setRecentFixes(std::move(run.applied));
    return answerAfterCheck(run.failure);
  });
}

QFuture<Outcome> ConfigActions::undoLastFix() {
  if (!area_.pack()) return readyAnswer<Outcome>(std::nullopt);
  // The records are copied when the job is made, so a later `setRecentFixes` can't change what
  // this undo works through.
  auto job = context_.tasks.run(
      Priority::userInitiated,
      [history = area_.sharedHistory(), records = area_.recentFixes()] { return undoAll(*history, records); });
  return answerAfter<Outcome>(job, this, [this](Outcome failure) {
    // After a failure the records stay as they were, including those already put back.
    if (!failure) area_.setRecentFixes({});
    return answerAfterCheck(failure);
  });
}

std::optional<SharePlan> ConfigActions::sharePlan(const Inventory::Item& item) const {
  const auto& report = area_.report();
  if (!area_.pack() || !report) return std::nullopt;
  auto file = std::ranges::find(report->files, item.path, &DiscoveredFile::path);
  if (file == report->files.end()) return std::nullopt;
  return SharePlan::make(
      *file, *area_.pack(), report->installedTools, context_.home,
      [](const std::string& path) {
        // The link itself is examined, not its target, so a dangling link counts as an existing
        // file. The error code keeps a failed look from throwing; such a path counts as absent.
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
      },
      &SharePlan::isSamePath);
}

QFuture<Outcome> ConfigActions::runShare(const SharePlan& plan, const Inventory::Item& item) {
  using Run = std::expected<std::vector<ConfigFixer::Applied>, HistoryError>;
  auto job = context_.tasks.run(Priority::userInitiated, [history = area_.sharedHistory(), plan]() -> Run {
    return ShareRunner{*history}.run(plan);
  });
  // Only the path is captured, because `item` is the caller's reference and may be gone when the
  // job ends.
  return answerAfter<Outcome>(job, this, [this, path = item.path](Run run) {
    area_.reloadHistory();
    // A failed run is answered at once: no check, nothing recorded.
    if (!run) return readyAnswer<Outcome>(run.error().message);
    auto shares = area_.recentShares();
    // A run that changed nothing removes the older entry for this path, so `undoShare` then finds
    // no record and answers at once.
    if (run->empty()) {
      shares.erase(path);
    } else {
      shares[path] = std::move(*run);
    }
    // The map is edited as a copy and handed back through the setter, which announces the change
    // to observers.
    area_.setRecentShares(std::move(shares));
    return answerAfterCheck(std::nullopt);
  });
}

QFuture<Outcome> ConfigActions::undoShare(const Inventory::Item& item) {
  auto record = area_.recentShares().find(item.path);
  // Nothing to undo counts as success: the answer is empty and no check is run.
  if (!area_.pack() || record == area_.recentShares().end()) return readyAnswer<Outcome>(std::nullopt);
  // `record` points into the area's map, which may change while the job runs, so the job gets its
  // own copy of the records.
  auto job = context_.tasks.run(Priority::userInitiated, [history = area_.sharedHistory(), records = record->second] {
    return undoAll(*history, records);
  });
  return answerAfter<Outcome>(job, this, [this, path = item.path](Outcome failure) {
    if (!failure) {
      auto shares = area_.recentShares();
      // Only this item's entry goes, and only when each record was put back; shares of other paths
      // stay.
      shares.erase(path);
      area_.setRecentShares(std::move(shares));
    }
    return answerAfterCheck(failure);
  });
}

std::string ConfigActions::fixReport(const std::vector<Finding>& findings) const {
  std::map<std::string, std::string> texts;
  for (const auto& finding : findings) {
    // Findings often share a file, so a text already read is reused. Reading happens on the
    // calling thread.
    if (texts.contains(finding.path)) continue;
    auto text = readFile(finding.path);
    // A file that can't be read or isn't valid UTF-8 gets no entry in `texts`, but its findings
    // are still passed to the report.
    if (text && isValidUTF8(*text)) texts.emplace(finding.path, std::move(*text));
  }
  const auto& report = area_.report();
  const std::map<std::string, SemVer> versions = report ? report->toolVersions : std::map<std::string, SemVer>{};
  const std::optional<std::string> packVersion = report ? std::optional(report->packVersion) : std::nullopt;
  return FixReport{3}.render(findings, texts, versions, packVersion,
                             [this](const std::string& id) { return area_.toolName(id); });
}

void ConfigActions::openInEditor(const std::string& path, int line) { context_.editor.open(path, line); }

}  // namespace lanternwick
