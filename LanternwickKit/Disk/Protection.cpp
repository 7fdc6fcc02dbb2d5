/*
 * Decides whether a path may be removed by testing it against one set of rules in two forms. The
 * constructor prepares both: the paths as written, and the same paths with the links above them
 * resolved. For each question, reason folds the path, tests it against the written rules, then
 * tests its resolved form against the resolved ones, and the first refusal wins. Both lists keep
 * the same order, because the sentence shown to the user is built from the written path at the
 * index that matched.
 */
#include "LanternwickKit/Disk/Protection.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <limits.h>
#include <stdlib.h>

#include <memory>

namespace lanternwick {
namespace {

constexpr std::string_view homeSentence = "Lanternwick never removes your home folder or anything that holds it.";
constexpr std::string_view unclearPathSentence =
    "It isn't a full path to one file or folder, so Lanternwick left it alone.";
constexpr std::string_view secretFileSentence =
    "It looks like a file with keys or passwords, so Lanternwick left it alone.";

// Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken as the last
// step.
bool endsInDotStep(std::string_view path) {
  std::string_view last = path.substr(path.rfind('/') + 1);
  return last == "." || last == "..";
}

// The path with the links above its last component resolved; none when its
// parent folder does not resolve (nothing is there to remove).
std::optional<std::string> withParentResolved(const std::string& path) {
  if (path == "/") return path;
  auto parent = realPath(parentFolder(path));
  if (!parent) return std::nullopt;
  // A root parent becomes empty text, so "/tmp" stays "/tmp" and does not turn into "//tmp".
  return (*parent == "/" ? "" : *parent) + "/" + lastPathComponent(path);
}

}  // namespace

Protection::Protection(const std::optional<std::vector<std::string>>& paths,
                       const std::optional<std::vector<std::string>>& fileNames, std::string_view home)
    : home_(withoutTrailingSlash(home)) {
  for (const std::string& entry : paths.value_or(std::vector<std::string>{})) {
    // Only the "~" is cut, so the "/" that follows joins the rest to the home folder.
    std::string expanded = entry.starts_with("~/") ? home_ + entry.substr(1) : entry;
    paths_.push_back(withoutTrailingSlash(expanded));
  }
  for (const std::string& pattern : fileNames.value_or(std::vector<std::string>{})) {
    if (auto glob = Glob::compile(pattern)) fileNames_.push_back(glob->matcher(home_));
  }

  // The home folder is resolved whole (a home under a linked /home is still
  // the home folder); a never-touch path like any path to be removed.
  resolved_.home = home_.starts_with('/') ? realPath(home_).value_or(home_) : home_;
  // Exactly one entry is added for each path, the written one where nothing resolves. Skipping one
  // would shift the indexes, and shownForm would name the wrong folder in a refusal.
  for (const std::string& path : paths_) {
    std::optional<std::string> resolved;
    if (path.starts_with('/')) resolved = withParentResolved(normalizePath(path));
    resolved_.paths.push_back(resolved.value_or(path));
  }
}

Protection::Protection(const std::optional<NeverTouchSpec>& neverTouch, std::string_view home)
    : Protection(neverTouch ? std::optional(neverTouch->paths) : std::nullopt,
                 neverTouch ? std::optional(neverTouch->fileNames) : std::nullopt, home) {}

std::optional<std::string> Protection::reason(std::string_view path) const {
  std::string trimmed = withoutTrailingSlash(path);
  if (trimmed.empty()) return std::string(homeSentence);
  // A final "." or ".." is refused here, before normalizePath folds it into the name of some other
  // folder.
  if (!trimmed.starts_with('/') || endsInDotStep(trimmed)) return std::string(unclearPathSentence);

  std::string written = normalizePath(trimmed);
  if (auto refusal = reasonFor(written, {home_, paths_})) return refusal;
  // When the parent doesn't resolve, only the written form has been tested.
  if (auto resolved = withParentResolved(written)) {
    if (auto refusal = reasonFor(*resolved, resolved_)) return refusal;
  }
  // A final "/" makes a link to a folder stand for the folder itself.
  if (trimmed.size() != path.size()) {
    // This needs the path as it was given, since both forms tested above have lost the final "/".
    if (auto resolved = realPath(written)) return reasonFor(*resolved, resolved_);
  }
  return std::nullopt;
}

// The path and the rules must be in the same form, both written or both resolved, or a linked
// folder would not match.
std::optional<std::string> Protection::reasonFor(const std::string& path, const Rules& rules) const {
  // With the home "/home/ana", this refuses "/", "/home" and "/home/ana" but lets
  // "/home/ana/build" go on to the other rules.
  if (path == "/" || path == rules.home || isInside(rules.home, path)) return std::string(homeSentence);
  for (std::size_t index = 0; index < rules.paths.size(); ++index) {
    const std::string& protectedPath = rules.paths[index];
    if (path == protectedPath || isInside(path, protectedPath)) {
      return shownForm(index) + " holds sign-ins or keys, so Lanternwick never touches it.";
    }
    // The opposite direction: removing a parent would take the protected folder along with it.
    if (isInside(protectedPath, path)) {
      return "It holds " + shownForm(index) + ", which has sign-ins or keys, so Lanternwick left it alone.";
    }
  }
  if (isSecretFileName(lastPathComponent(path))) return std::string(secretFileSentence);
  return std::nullopt;
}

std::string Protection::shownForm(std::size_t index) const {
  const std::string& path = paths_[index];
  return abbreviatePath(path, home_);
}

bool Protection::isSecretFileName(std::string_view name) const {
  for (const Glob::Matcher& matcher : fileNames_) {
    if (matcher.matches(name)) return true;
  }
  return false;
}

std::vector<std::string> Protection::secretFiles(const std::vector<std::string>& paths) const {
  std::vector<std::string> secret;
  for (const std::string& path : paths) {
    // A trailing "/" marks a folder, which is left out whatever its name.
    if (!path.ends_with('/') && isSecretFileName(lastPathComponent(path))) secret.push_back(path);
  }
  return secret;
}

std::string Protection::fileListText(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string text = "`";
  text += lastPathComponent(paths.front());
  text += '`';
  if (paths.size() > 1) text += " and " + std::to_string(paths.size() - 1) + " more";
  return text;
}

}  // namespace lanternwick
