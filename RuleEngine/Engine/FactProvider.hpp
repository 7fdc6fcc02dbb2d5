#pragma once

// The rule engine's only window on the machine. The checks ask whether a file
// exists or may be executed, whether a command is on the PATH and what git
// thinks of a file; the services answer (the machine's facts, one repository's
// view of them) and `NoFacts` knows nothing. No operation fails or throws.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct FileStatus {
  enum class Kind { missing, file, directory };
  Kind kind = Kind::missing;
  bool executable = false;  // meaningful for `file` only

  static FileStatus missing() { return {Kind::missing, false}; }
  static FileStatus file(bool executable) { return {Kind::file, executable}; }
  static FileStatus directory() { return {Kind::directory, false}; }

  bool operator==(const FileStatus&) const = default;
};

struct GitFileStatus {
  enum class Kind { notInRepository, tracked, untracked };
  Kind kind = Kind::notInRepository;
  bool ignored = false;  // meaningful for `untracked` only

  static GitFileStatus notInRepository() { return {Kind::notInRepository, false}; }
  static GitFileStatus tracked() { return {Kind::tracked, false}; }
  static GitFileStatus untracked(bool ignored) { return {Kind::untracked, ignored}; }

  bool operator==(const GitFileStatus&) const = default;
};

class FactProvider {
 public:
  virtual ~FactProvider() = default;
  virtual FileStatus fileStatus(std::string_view path) const = 0;
  virtual bool isOnPath(std::string_view command) const = 0;
  virtual GitFileStatus gitStatus(std::string_view path) const = 0;

  // Told before a run of `gitStatus` questions about these paths, so that a
  // provider can work out all the answers at once (git asked once per
  // repository rather than once or twice per path). `withIgnored`: the
  // questions need to know whether an untracked path is ignored, not only
  // whether a path is tracked. Answers must not change because of it.
  virtual void prepareGitStatus(const std::vector<std::string>& /*paths*/, bool /*withIgnored*/) const {}

  // Whether the questions may come from several threads at once. An
  // evaluation of many files then runs its rules side by side; otherwise
  // (the default) one after another, in the pack's order.
  virtual bool answersFromAnyThread() const { return false; }
};

class NoFacts final : public FactProvider {
 public:
  FileStatus fileStatus(std::string_view) const override { return FileStatus::missing(); }
  bool isOnPath(std::string_view) const override { return false; }
  GitFileStatus gitStatus(std::string_view) const override { return GitFileStatus::notInRepository(); }
  bool answersFromAnyThread() const override { return true; }
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::FileStatus> {
  std::size_t operator()(const lanternwick::FileStatus& status) const noexcept {
    return static_cast<std::size_t>(status.kind) * 2 +
           (status.kind == lanternwick::FileStatus::Kind::file && status.executable);
  }
};

template <>
struct std::hash<lanternwick::GitFileStatus> {
  std::size_t operator()(const lanternwick::GitFileStatus& status) const noexcept {
    return static_cast<std::size_t>(status.kind) * 2 +
           (status.kind == lanternwick::GitFileStatus::Kind::untracked && status.ignored);
  }
};
