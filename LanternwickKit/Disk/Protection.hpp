#pragma once

// The paths Lanternwick never removes, checked right before any cleanup acts:
// the home folder and every folder that holds it; the rule pack's folders of
// sign-ins and keys, and every folder that holds one; and files whose names
// look like keys or passwords.
//
// A path is checked as written (after its "." and ".." steps and repeated "/"
// are folded away) and again with its parent folder's links resolved, so
// "~/code/../.ssh" or a link "~/code" to the home folder cannot lead a removal
// around the rules. The last component is resolved only when the path ends
// in "/" (which makes a link to a folder stand for the folder); otherwise a
// link there is moved as a link, and its target stays where it is.

#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/RulePack/PackDefaults.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class Protection {
 public:
  // `paths` are absolute or begin with "~/"; `fileNames` are file-name globs
  // (one that doesn't compile is left out). An absent list counts as empty.
  Protection(const std::optional<std::vector<std::string>>& paths,
             const std::optional<std::vector<std::string>>& fileNames, std::string_view home);

  // The rules of a rule pack's never-touch record; without one only the home
  // rule applies.
  Protection(const std::optional<NeverTouchSpec>& neverTouch, std::string_view home);

  // Why the path must not be touched, as one sentence; none when it may be.
  std::optional<std::string> reason(std::string_view path) const;

  // True when a bare file name matches one of the secret-looking name patterns.
  bool isSecretFileName(std::string_view name) const;

  // The paths, in order, that name files (no trailing "/") with secret-looking names.
  std::vector<std::string> secretFiles(const std::vector<std::string>& paths) const;

  // "`server.pem`" or "`server.pem` and 2 more"; empty for no paths.
  static std::string fileListText(const std::vector<std::string>& paths);

  const std::string& home() const { return home_; }
  // The never-touch paths, "~/" expanded and trailing "/" removed.
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  struct Rules {
    std::string home;
    std::vector<std::string> paths;  // in the same order as `paths_`
  };

  std::optional<std::string> reasonFor(const std::string& path, const Rules& rules) const;
  std::string shownForm(std::size_t index) const;

  std::string home_;
  std::vector<std::string> paths_;
  std::vector<Glob::Matcher> fileNames_;
  // The same rules with the links above each folder resolved, for the
  // resolved form of a path.
  Rules resolved_;
};

}  // namespace lanternwick
