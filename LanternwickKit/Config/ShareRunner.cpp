/*
 * Carries out a share plan one step at a time, asking the disk again what stands at each
 * destination instead of relying on the plan's exists flag. Skills and instruction files take
 * separate branches of one loop: a skill folder is copied where nothing stands, while an
 * instruction file is saved to the history and then overwritten. When the plan has a project root,
 * both branches check the destination against it and use the project variants of the write calls.
 * Each change adds a record, which undo later takes back through the same history.
 */
#include "LanternwickKit/Config/ShareRunner.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/FolderCopy.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <errno.h>
#include <sys/stat.h>

namespace lanternwick {

namespace {

// An instruction file the share creates is an ordinary file of the user's
// (a project's gets the mode an editor would give it).
constexpr mode_t newInstructionsMode = 0644;

std::unexpected<HistoryError> failure(std::string message) { return std::unexpected(HistoryError{std::move(message)}); }

bool somethingAt(const std::string& path) {
  // Looks at the link itself rather than its target, so a dangling link also counts as something
  // there.
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Where a step of a project's share may write: the destination with links
// resolved, or the sentence of the refusal (a committed link leaving the
// project) or of the failure.
std::expected<std::string, HistoryError> allowedDestination(const SharePlan& plan, const std::string& destination,
                                                            const std::string& couldNot) {
  // Without a project there is no boundary to keep, so the destination passes unchanged.
  if (!plan.projectRoot) return destination;
  auto inside = projectWriteDestination(destination, *plan.projectRoot);
  if (inside) return std::move(*inside);
  // This error brings its own full sentence; the others get the caller's opening words and the
  // system's reason.
  if (inside.error().errorNumber == leavesProjectErrorNumber) return failure(inside.error().message);
  return failure(couldNot + errorText(inside.error().errorNumber));
}

}  // namespace

std::expected<std::vector<ConfigFixer::Applied>, HistoryError> ShareRunner::run(const SharePlan& plan) const {
  const std::string home = homeFolder();
  const std::string name = lastPathComponent(plan.source);
  std::vector<ConfigFixer::Applied> records;

  std::optional<std::string> sourceText;
  if (plan.kind == SharePlan::Kind::instructions) {
    // Read once before the loop, so an unreadable source fails before anything is written and each
    // destination gets the same text.
    sourceText = ConfigHistory::readText(plan.source);
    if (!sourceText) return failure("Couldn't read " + name + ".");
  }

  for (const SharePlan::Step& step : plan.steps) {
    const std::string shown = abbreviatePath(step.destination, home);

    if (plan.kind == SharePlan::Kind::skill) {
      if (somethingAt(step.destination)) continue;
      const std::string couldNot = "Couldn't copy the skill to " + shown + ": ";
      auto destination = allowedDestination(plan, step.destination, couldNot);
      if (!destination) return std::unexpected(destination.error());
      std::expected<void, FolderCopyError> copied;
      if (plan.projectRoot) {
        // Into the project through its folders as they are now, made where missing.
        auto place = openProjectPlace(step.destination, *plan.projectRoot);
        if (!place) {
          // Treated like an occupied destination: the step is skipped without a record and the run
          // goes on.
          if (place.error().errorNumber == EISDIR) continue;
          if (place.error().errorNumber == leavesProjectErrorNumber) return failure(place.error().message);
          return failure(couldNot + errorText(place.error().errorNumber));
        }
        copied = copyFolderWithoutReplacingAt(plan.source, place->folder.get(), place->name, step.destination);
      } else {
        if (auto made = createFolders(parentFolder(*destination)); !made) {
          return failure(couldNot + errorText(made.error().errorNumber));
        }
        copied = copyFolderWithoutReplacing(plan.source, step.destination);
      }
      if (!copied) {
        // Someone made the skill in the meantime: theirs stays, as when it
        // was there from the start.
        if (copied.error().errorNumber == EEXIST) continue;
        return failure(couldNot + copied.error().reason);
      }
      // No backup, since nothing was replaced; the last field marks the folder as newly made.
      records.push_back({step.destination, "Copied to " + shown + ".", std::nullopt, true});
      continue;
    }

    const std::string couldNot = "Couldn't write " + shown + ": ";
    auto destination = allowedDestination(plan, step.destination, couldNot);
    if (!destination) return std::unexpected(destination.error());
    // Taken before the write, because afterwards the file exists either way. It decides on the
    // backup, the wording and the last field of the record.
    const bool existed = somethingAt(step.destination);
    std::optional<ConfigHistory::Version> backup;
    if (existed) {
      std::optional<std::string> current = ConfigHistory::readText(step.destination);
      // Comes before the read-only test, so a protected file that already holds the text is passed
      // over rather than reported as a failure.
      if (current && *current == *sourceText) continue;
      // Checked before saving, so a refusal adds no copy to the history.
      if (isReadOnlyForOwner(step.destination)) return failure(readOnlySentence(shown));
      // If the current text couldn't be read, backup stays empty and the next line stops the run,
      // so nothing is replaced without a saved copy.
      if (current) backup = history.save(step.destination, "Before copying " + name + " over it", {}, plan.projectRoot);
      if (!backup) return failure("Couldn't save a copy of " + shown + " first, so it was left alone.");
    }
    // A project's folders are made by its write, from the project folder down.
    if (!plan.projectRoot) {
      if (auto made = createFolders(parentFolder(*destination)); !made) {
        return failure(couldNot + errorText(made.error().errorNumber));
      }
    }
    // Both writers get the destination as planned; the resolved form serves only for making the
    // folders above.
    auto written = plan.projectRoot ? writeProjectFileAtomically(step.destination, *sourceText, *plan.projectRoot)
                                    : writeUserFileAtomically(step.destination, *sourceText, newInstructionsMode);
    if (!written) {
      // The writer words this sentence with the full path, so it is swapped for the one with the
      // shortened path shown to the user.
      if (written.error().message == readOnlySentence(step.destination)) return failure(readOnlySentence(shown));
      if (written.error().errorNumber == leavesProjectErrorNumber) return failure(written.error().message);
      return failure(couldNot + errorText(written.error().errorNumber));
    }
    records.push_back(
        {step.destination, (existed ? "Replaced " : "Wrote ") + shown + ".", std::move(backup), !existed});
  }
  return records;
}

std::expected<void, HistoryError> ShareRunner::undo(const ConfigFixer::Applied& applied) const {
  return ConfigFixer::undoApplied(history, applied);
}

}  // namespace lanternwick
