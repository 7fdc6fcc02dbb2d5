/*
 * Works through a cleanup item by item and turns each one into an outcome. The public entry gives
 * every started item its own Moves list, then cleanItem applies the refusals common to all
 * removals and hands over by removal kind to the routine for paths, worktrees, environments or
 * commands. Whatever goes to the Trash passes through moveSafely, which opens the parent folder
 * and lets Moves do the move and record it. The list therefore fills as moves succeed and keeps
 * its entries when a later step fails. Process state is read anew for each item, after the common
 * refusals and before its first move.
 */
#include "LanternwickKit/Disk/CleanupService.hpp"

#include "LanternwickKit/Disk/CachedEnvironments.hpp"
#include "LanternwickKit/Disk/ProgramLookup.hpp"
#include "LanternwickKit/Disk/RunningPrograms.hpp"
#include "LanternwickKit/Disk/Simulators.hpp"
#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lanternwick {
namespace {

using Outcome = CleanupResult::Outcome;

// True when a process works in the path: its working folder (canonical, as
// the kernel gives it) is the path or inside it, the path read as written and
// with its links resolved.
bool someoneWorksIn(const std::set<std::string>& workingFolders, const std::string& givenPath) {
  // Without the trailing slash "/a/b/" and "/a/b" compare alike. When the path can't be resolved,
  // only its written form is matched.
  const std::string path = withoutTrailingSlash(givenPath);
  const auto real = realPath(path);
  for (const std::string& folder : workingFolders) {
    if (isSameOrInside(folder, path) || (real && isSameOrInside(folder, *real))) return true;
  }
  return false;
}

// Where a symbolic link points, as an absolute path with "." and ".." folded;
// nothing when the path is no link.
std::optional<std::string> resolveLink(const std::string& link) {
  const std::optional<std::string> target = CachedEnvironments::resolveLink(link);
  if (!target) return std::nullopt;
  // Folding makes the result comparable with a normalized folder in trashEnvironments: "/c/x/../y"
  // and "/c/y" count as the same place.
  return normalizePath(*target);
}

// The failure text of one path that could not go to the Trash.
std::string moveFailure(const std::string& name, const std::string& description) { return name + ": " + description; }

// Also serves as a marker: moveWorktreeToTrash and trashEnvironments compare an error with this
// text to decide whether to put the path's name in front. moveSafely must therefore return it
// unchanged, with nothing added.
constexpr std::string_view noTrashText = "there's no Trash on that drive, so it was left alone.";

// A text cut to its first `count` characters (code points), never inside one.
std::string firstCharacters(std::string_view text, std::size_t count) {
  std::size_t offset = 0;
  // decodeUTF8 is called only to move the offset past one character. For "añb" and a count of 2
  // the offset goes 0, 1, 3, so the cut falls after the two bytes of "ñ". A shorter text is
  // returned whole.
  for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken) (void)decodeUTF8(text, offset);
  return std::string(text.substr(0, offset));
}

}  // namespace

std::expected<void, TrashError> CleanupService::Moves::trashAt(int folder, const std::string& folderPath,
                                                               const std::string& name) {
  auto trashed = trasher_->trashAt(folder, folderPath, name);
  if (!trashed) return std::unexpected(trashed.error());
  // A success that names no place in the Trash adds no entry, so each entry in the list has a
  // place to look at later.
  if (!*trashed) return {};
  // The root folder is turned into an empty text, which gives "/name" rather than "//name".
  list_.push_back(TrashedPath{(folderPath == "/" ? std::string() : folderPath) + "/" + name, **trashed});
  // Read straight after the move, while the place still holds what was just put there. If it can't
  // be read, the identity stays empty and isStillTrashed accepts anything found at that place.
  list_.back().identity = TrashedIdentity::of(**trashed);
  return {};
}

// Writes into the last entry, so it must directly follow the worktree's own move. The list can be
// empty even after a successful move, when trashAt was told no place, and then there is nothing to
// note on.
void CleanupService::Moves::noteWorktree(const std::string& repository, std::optional<std::string> branch) {
  if (list_.empty()) return;
  list_.back().worktreeRepository = repository;
  list_.back().worktreeBranch = std::move(branch);
}

// The command folder and git_ are built from options_, not from the parameter, which has been
// moved from by then. This depends on options_ being declared before both in the class, as members
// are initialized in declaration order.
CleanupService::CleanupService(const Trasher& trasher, const ProcessTable& table, const SystemFacts& facts,
                               Options options)
    : trasher_(&trasher),
      table_(&table),
      facts_(&facts),
      options_(std::move(options)),
      commandDirectory_(options_.commandDirectory.value_or(cacheFolder() + "/run")),
      git_(options_.git) {}

// The result at an index belongs to the item at that index, stopped items included. Each of the
// three callbacks may be empty.
std::vector<CleanupResult> CleanupService::clean(const std::vector<DiskItem>& items,
                                                 const std::set<std::string>& confirmed,
                                                 const std::function<void(std::size_t, const DiskItem&)>& onStart,
                                                 const std::function<void(std::size_t, const CleanupResult&)>& onResult,
                                                 const std::function<bool()>& shouldStop) const {
  std::vector<CleanupResult> results;
  results.reserve(items.size());
  for (std::size_t index = 0; index < items.size(); ++index) {
    const DiskItem& item = items[index];
    // The answer isn't remembered: shouldStop is asked again for the next item, so it has to keep
    // returning true for the rest to be left out. Such items get a result and onResult, but no
    // onStart and no log entry.
    if (shouldStop && shouldStop()) {
      results.push_back(CleanupResult{item, Outcome::skipped(std::string(notStartedMessage)), {}});
      if (onResult) onResult(index, results.back());
      continue;
    }
    if (onStart) onStart(index, item);
    // A new list per item keeps one item's moves out of another's result. It is taken over
    // whatever the outcome is, since a failed item may already have moved some of its paths.
    Moves moves(*trasher_);
    Outcome outcome = cleanItem(item, confirmed.contains(item.id), moves);
    results.push_back(CleanupResult{item, std::move(outcome), moves.take()});
    if (onResult) onResult(index, results.back());
    // Refusals and failures are logged as well as successes, after onResult has been called.
    if (options_.log) {
      options_.log->append(ActionLog::Entry{options_.clock->now(), "cleanup-" + std::string(toText(item.category)),
                                            item.title, item.subtitle, results.back().outcome.logText()});
    }
  }
  return results;
}

CleanupResult::Outcome CleanupService::cleanItem(const DiskItem& item, bool confirmed, Moves& moves) const {
  // The checks and the removal run inside a lambda so that each of their early returns still
  // passes through the masking below.
  Outcome outcome = [&]() -> Outcome {
    // Tested before the confirmation, so confirming a risky item doesn't lift its block.
    if (item.blockedReason) return Outcome::skipped(*item.blockedReason);
    if (item.safety == DiskItem::Safety::risky && !confirmed) {
      return Outcome::skipped("Needs your explicit confirmation");
    }
    // All paths are tested before anything is removed: one protected path skips the whole item
    // instead of leaving it half cleaned.
    for (const std::string& path : item.removal.paths()) {
      if (auto reason = options_.protection.reason(path)) return Outcome::skipped(*reason);
    }
    if (const auto* command = std::get_if<Removal::Command>(&item.removal.kind)) {
      return cleanWithCommand(item, command->arguments);
    }
    // Read only now because a command removal, handled above, doesn't use the working folders.
    const std::set<std::string> workingFolders = table_->workingFolders();
    if (const auto* trash = std::get_if<Removal::Trash>(&item.removal.kind)) {
      return trashPaths(item, trash->paths, workingFolders, moves);
    }
    // The two worktree kinds differ in the flag alone: with true git may delete the folder, with
    // false it goes to the Trash.
    if (const auto* worktree = std::get_if<Removal::GitWorktree>(&item.removal.kind)) {
      return cleanWorktree(worktree->path, worktree->repo, true, workingFolders, moves);
    }
    if (const auto* worktree = std::get_if<Removal::TrashWorktree>(&item.removal.kind)) {
      return cleanWorktree(worktree->path, worktree->repo, false, workingFolders, moves);
    }
    // The last kind is taken without a test, and std::get throws for any other. A new removal kind
    // needs its own branch above this line.
    const auto& environments = std::get<Removal::TrashEnvironments>(item.removal.kind);
    return trashEnvironments(environments.environments, moves);
  }();
  // Failures quote tools' and git's own output, which may carry a token.
  if (outcome.kind == Outcome::Kind::failed) outcome.text = maskSecretValue(outcome.text);
  return outcome;
}

// A path that is already gone gives absent, not an error, so callers can tell "nothing to do" from
// a failed move. The checks and the move below share one opened parent folder.
std::expected<CleanupService::MoveResult, std::string> CleanupService::moveSafely(const std::string& givenPath,
                                                                                  Moves& moves) const {
  const std::string path = withoutTrailingSlash(givenPath);
  const std::string name = lastPathComponent(path);
  // Only an absolute path with a real last name may pass. "." and ".." would mean the parent
  // folder itself or the one above it, and "/" has no parent to move it from.
  if (path.empty() || path.front() != '/' || path == "/" || name.empty() || name == "." || name == "..") {
    return std::unexpected(errorText(EINVAL));
  }
  // Links at or above the home folder are the system's layout (/home may be
  // a link); below it, none may lead the move elsewhere.
  std::string folder = parentFolder(path);
  const std::string& home = options_.protection.home();
  if (!home.empty() && home != "/" && isSameOrInside(folder, home)) {
    // Only the home part is resolved: with a home of "/home/me" that really is "/data/me",
    // "/home/me/.cache" becomes "/data/me/.cache". A link inside the remaining part still makes
    // the opening below fail.
    if (auto realHome = realPath(home)) folder = *realHome + folder.substr(home.size());
  }
  auto opened = openFolderWithoutLinks(folder);
  if (!opened) {
    const int error = opened.error().errorNumber;
    // ENOTDIR means that something on the way is no longer a folder, so the path can't exist
    // either.
    if (error == ENOENT || error == ENOTDIR) return MoveResult::absent;
    if (error == ELOOP) return std::unexpected("a folder above it is a link now, so it was left alone.");
    return std::unexpected(errorText(error) + ".");
  }
  // Asked relative to the open folder, so renaming a folder above it in the meantime doesn't lead
  // to another place.
  auto info = statAt(opened->get(), name, false);
  if (!info) {
    if (info.error().errorNumber == ENOENT) return MoveResult::absent;
    return std::unexpected(errorText(info.error().errorNumber) + ".");
  }
  // A link whose target can't be reached counts as absent and stays where it is. This decides the
  // order of moves in trashEnvironments.
  if (S_ISLNK(info->st_mode) && !statAt(opened->get(), name, true)) return MoveResult::absent;
  // The rules once more, on the folder that was really opened.
  if (auto reason = options_.protection.reason((folder == "/" ? std::string() : folder) + "/" + name)) {
    return std::unexpected(*reason);
  }
  auto moved = moves.trashAt(opened->get(), folder, name);
  if (!moved) {
    if (moved.error().noTrashOnVolume) return std::unexpected(std::string(noTrashText));
    return std::unexpected(moved.error().message);
  }
  return MoveResult::moved;
}

// Both refusals come before the first move and cover the whole item: one path in use skips all of
// them. After that each path stands for itself.
CleanupResult::Outcome CleanupService::trashPaths(const DiskItem& item, const std::vector<std::string>& paths,
                                                  const std::set<std::string>& workingFolders, Moves& moves) const {
  for (const std::string& path : paths) {
    if (someoneWorksIn(workingFolders, path)) return Outcome::skipped("A running process started working in " + path);
  }
  if (auto reason = blockingProcessReason(item)) return Outcome::skipped(*reason);
  const RecentChanges changes = recentlyChanged(paths, item.scannedAt, options_.clock->now());
  std::vector<std::string> failures;
  for (const std::string& path : paths) {
    if (changes.leftAlone.contains(path)) continue;
    // A failed path doesn't stop the others, so a failed outcome can come with entries in moves.
    auto moved = moveSafely(path, moves);
    if (!moved) failures.push_back(moveFailure(lastPathComponent(withoutTrailingSlash(path)), moved.error()));
  }
  // Failures take precedence over files left alone; with both, the text tells only of the
  // failures.
  if (!failures.empty()) {
    std::string joined;
    for (const std::string& failure : failures) joined += (joined.empty() ? "" : "; ") + failure;
    return Outcome::failed(joined);
  }
  if (changes.changedFiles == 0) return Outcome::done();
  // leftAlone also holds companions, while changedFiles counts files only. If "/p/a.log" changed
  // and the paths are that file and "/p/a", both are left alone, 2 of 2, and the item is skipped.
  // With "/p/b" as a third path it is 2 of 3, and the outcome is partly with "1 file changed".
  if (changes.leftAlone.size() >= paths.size())
    return Outcome::skipped("It changed since the scan, so it was left alone.");
  const bool one = changes.changedFiles == 1;
  return Outcome::partly(std::to_string(changes.changedFiles) + (one ? " file" : " files") +
                         " changed since the scan, so " + (one ? "it was" : "they were") + " left alone.");
}

CleanupResult::Outcome CleanupService::cleanWorktree(const std::string& path, const std::string& repo, bool withGit,
                                                     const std::set<std::string>& workingFolders, Moves& moves) const {
  // With the folder gone, only the repository's record of it is left to prune. The item is done
  // with no moves.
  if (!pathExists(path)) {
    git_.pruneWorktrees(repo, {path});
    return Outcome::done();
  }
  if (someoneWorksIn(workingFolders, path)) return Outcome::skipped("A running process started working in it");
  // This way skips the test for uncommitted changes, as they go to the Trash along with the
  // folder.
  if (!withGit) return moveWorktreeToTrash(path, repo, moves);
  // From here on git may delete the folder for good, so changes made since the scan stop the
  // cleanup.
  if (git_.status(path).changedFiles > 0) {
    return Outcome::skipped("It has uncommitted changes now. Scan again to review it.");
  }
  // Ignored files don't show up as changes in git's status, so they are asked for separately.
  std::optional<std::vector<std::string>> ignored = git_.ignoredPaths(path);
  if (ignored) {
    std::vector<std::string> full;
    for (const std::string& relative : *ignored) full.push_back(withoutTrailingSlash(path) + "/" + relative);
    // Dropping the list gives a secret the same treatment as a missing answer from git: both take
    // the way to the Trash below.
    if (!options_.protection.secretFiles(full).empty()) ignored.reset();
  }
  // Without git's answer, or with a secret among the ignored files, the
  // worktree goes to the Trash, where it can be had back.
  if (!ignored) return moveWorktreeToTrash(path, repo, moves);
  if (auto removed = git_.removeWorktree(path, repo); !removed) return Outcome::failed(removed.error().message);
  return Outcome::done();
}

CleanupResult::Outcome CleanupService::moveWorktreeToTrash(const std::string& path, const std::string& repo,
                                                           Moves& moves) const {
  // The branch is read before the move: the prune below takes the record
  // that names it, and a put back needs it to say what the folder was.
  std::optional<std::string> branch = GitService::checkedOutBranch(path);
  auto moved = moveSafely(path, moves);
  if (!moved) {
    // The no-Trash text doesn't say what was left alone, so the folder's name goes in front. Other
    // errors are passed on as they are.
    if (moved.error() == noTrashText) return Outcome::failed(moveFailure(lastPathComponent(path), moved.error()));
    return Outcome::failed(moved.error());
  }
  if (*moved == MoveResult::moved) moves.noteWorktree(repo, std::move(branch));
  // Reached only when the move succeeded or the folder was already gone. After a failed move the
  // worktree is still in place and needs its record.
  git_.pruneWorktrees(repo, {path});
  return Outcome::done();
}

CleanupResult::Outcome CleanupService::trashEnvironments(const std::vector<CachedEnvironment>& environments,
                                                         Moves& moves) const {
  // Read once for all environments of the item, so a tool started during the loop isn't seen.
  const std::vector<std::vector<std::string>> commandLines = table_->commandLines();
  std::vector<std::string> failures;
  std::size_t cleaned = 0;
  auto failureText = [](const std::string& path, const std::string& error) {
    return error == noTrashText ? moveFailure(lastPathComponent(path), error) : error;
  };
  for (const CachedEnvironment& environment : environments) {
    // The link must still lead to the folder that was scanned. If it is gone or points to another
    // environment by now, neither of the two is touched.
    if (resolveLink(environment.link) != normalizePath(environment.folder)) continue;
    if (isPathInUse(environment.folder, commandLines)) continue;
    // The link has to go before its folder. With the folder moved first, the link would lead
    // nowhere, moveSafely would call it absent, and it would stay behind.
    auto link = moveSafely(environment.link, moves);
    if (!link) {
      failures.push_back(failureText(environment.link, link.error()));
      continue;
    }
    // The folder is moved only after its link was; if the link vanished since the test above, the
    // folder stays.
    if (*link == MoveResult::absent) continue;
    auto folder = moveSafely(environment.folder, moves);
    if (!folder) {
      failures.push_back(failureText(environment.folder, folder.error()));
      continue;
    }
    // A folder found absent counts too, since its link did go to the Trash.
    ++cleaned;
  }
  // One failure makes the whole item failed even if other environments were cleaned, and only the
  // first failure is told. The cleaned ones are still in moves.
  if (!failures.empty()) return Outcome::failed(failures.front());
  if (cleaned == 0) return Outcome::skipped("Running tools are using them now");
  return Outcome::done();
}

std::optional<std::string> CleanupService::blockingProcessReason(const DiskItem& item) const {
  // With no programs to look for, the process snapshot isn't taken at all.
  if (item.blockingProcesses.empty()) return std::nullopt;
  std::optional<std::string> running = firstRunningProgram(item.blockingProcesses, table_->sessionSnapshot());
  if (!running) return std::nullopt;
  // The item's own note, if it has one, replaces the general sentence.
  return item.busyNote.value_or(*running + " is running. Quit it first, then clean up again.");
}

CleanupService::RecentChanges CleanupService::recentlyChanged(const std::vector<std::string>& paths, Date scannedAt,
                                                              Date now) {
  // The earlier time wins. With a scan at 12:00 and now at 12:10 the limit is 11:10, so a file
  // written at 11:30 is left alone although the scan saw it. With a scan at 9:00 the limit is
  // 9:00.
  const Date threshold = std::min(now - std::chrono::seconds(3600), scannedAt);
  RecentChanges changes;
  std::set<std::string> withoutExtension;
  for (const std::string& path : paths) {
    // Links aren't followed, and only regular files are judged by their time. A folder or a link
    // is left alone only as the companion of a changed file.
    auto info = statAt(AT_FDCWD, path, false);
    if (!info || !S_ISREG(info->st_mode)) continue;
    const Date modified = Date(std::chrono::duration_cast<Date::duration>(
        std::chrono::seconds(info->st_mtim.tv_sec) + std::chrono::nanoseconds(info->st_mtim.tv_nsec)));
    if (modified <= threshold) continue;
    changes.leftAlone.insert(path);
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    // "/p/a.log" gives "/p/a": 8 characters less the 4 from the dot on. A name that merely starts
    // with a dot, such as ".env", has no extension here and would otherwise give the bare folder
    // "/p/".
    if (dot != std::string::npos && dot > 0) withoutExtension.insert(path.substr(0, path.size() - (name.size() - dot)));
  }
  // Counted before the companions are added, so that the outcome's text speaks of changed files
  // alone.
  changes.changedFiles = changes.leftAlone.size();
  // A second pass is needed because a companion may come before its file in the list.
  for (const std::string& path : paths) {
    if (withoutExtension.contains(withoutTrailingSlash(path))) changes.leftAlone.insert(path);
  }
  return changes;
}

CleanupResult::Outcome CleanupService::cleanWithCommand(const DiskItem& item,
                                                        const std::vector<std::string>& command) const {
  // The process check goes first because the in-use check may have to run a program, for as long
  // as devicesTimeLimit.
  if (auto reason = blockingProcessReason(item)) return Outcome::skipped(*reason);
  if (auto reason = inUseReason(item)) return Outcome::skipped(*reason);
  return runCommand(command);
}

// Anything that keeps the question from being answered is a refusal: no command, no program, a
// failed run, a nonzero status or a timeout. Only a listing without a booted device lets the
// cleanup go on.
std::optional<std::string> CleanupService::inUseReason(const DiskItem& item) const {
  if (!item.inUseCheck) return std::nullopt;
  // Throws for any other kind of check, so a new kind must be told apart here first.
  const auto& check = std::get<BootedSimulatorCheck>(*item.inUseCheck);
  const std::string unknown = "Couldn't check whether a simulator is running";
  // Must come before front() and begin() + 1 below, which need at least one element.
  if (check.devicesCommand.empty()) return unknown;
  std::optional<std::string> program = findExecutable(check.devicesCommand.front());
  if (!program) return unknown;
  const std::vector<std::string> arguments(check.devicesCommand.begin() + 1, check.devicesCommand.end());
  auto output = ProcessRunner::run(*program, arguments, std::nullopt, std::nullopt, options_.devicesTimeLimit);
  if (!output || output->status != 0 || output->timedOut) return unknown;
  if (Simulators::hasBootedDevice(check.runtime, output->standardOutput)) {
    return "A simulator on it started running. Shut it down first.";
  }
  return std::nullopt;
}

CleanupResult::Outcome CleanupService::runCommand(const std::vector<std::string>& command) const {
  if (command.empty()) return Outcome::failed("The command isn't installed");
  const std::string& name = command.front();
  // Looked up before the command folder is made, so a missing tool leaves nothing on disk.
  std::optional<std::string> program = findExecutable(name);
  if (!program) return Outcome::failed(name + " isn't installed");
  // PATH as the user's shell has it, without relative folders: the command
  // runs in a folder of ours and must not pick programs from there.
  std::string path;
  for (const std::string& folder : facts_->pathDirectories()) {
    // Folders "/usr/bin", "bin" and "/opt/bin" give "/usr/bin:/opt/bin".
    if (folder.starts_with('/')) path += (path.empty() ? "" : ":") + folder;
  }
  // A tool's command may run git: none of a repository's programs run then.
  ProcessRunner::Environment environment = GitService::withSafeGitSettings(ProcessRunner::currentEnvironment());
  // Set last, so that it replaces the PATH taken over from the current process.
  environment["PATH"] = path;
  auto folder = prepareCommandDirectory();
  if (!folder) return Outcome::failed("Couldn't prepare a folder to run " + name + " in: " + folder.error());
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  // A tool's clean command may leave a helper running (a daemon, a cache
  // server); the keeper ends it with the command.
  auto output = ProcessRunner::run(*program, arguments, *folder, environment, options_.commandTimeLimit,
                                   ChildProcess::defaultOutputLimit, true);
  if (!output) return Outcome::failed("Couldn't run " + name);
  // The 10 minutes are the default commandTimeLimit of 600 seconds, so the two change together.
  // Tested before the status, so a stopped command gets this text and not its unfinished output.
  if (output->timedOut) return Outcome::failed(name + " took more than 10 minutes and was stopped");
  if (output->status != 0) {
    // Standard output stands in when nothing came on standard error, as some tools report errors
    // there. The text may still be empty if the command said nothing.
    const std::string& said = output->standardError.empty() ? output->standardOutput : output->standardError;
    // The output is the command's to choose: an escape sequence or a
    // right-to-left override must not reach the screen as such.
    return Outcome::failed(displaySafeText(firstCharacters(trimmedWhiteSpace(said), 300)));
  }
  return Outcome::done();
}

std::optional<std::string> CleanupService::findExecutable(const std::string& name) const {
  return packProgramPath(*facts_, name);
}

std::expected<std::string, std::string> CleanupService::prepareCommandDirectory() const {
  if (auto made = createFolders(commandDirectory_); !made) return std::unexpected(made.error().message);
  const std::string file = commandDirectory_ + "/package.json";
  // Made only where nothing is, and never through a link planted there.
  auto created = openAt(AT_FDCWD, file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (!created) {
    // A file from an earlier run is kept as it is and counts as success.
    if (created.error().errorNumber == EEXIST) return commandDirectory_;
    return std::unexpected(created.error().message);
  }
  auto written = writeAll(created->get(), packageJSON, file);
  // Closed before either error is looked at, since some write errors show only on closing. If both
  // fail, the write's error is the one returned.
  auto closed = created->closeReportingError(file);
  if (!written) return std::unexpected(written.error().message);
  if (!closed) return std::unexpected(closed.error().message);
  return commandDirectory_;
}

}  // namespace lanternwick
