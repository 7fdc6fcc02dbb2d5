#pragma once

// The machine as a check of one repository sees it: paths inside the
// repository and git questions are answered by the machine; everything
// outside counts as an existing executable file and every command as present,
// so rules about the rest of the machine find nothing to report.

#include "RuleEngine/Engine/FactProvider.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class RepositoryFacts final : public FactProvider {
 public:
  RepositoryFacts(std::shared_ptr<const FactProvider> base, std::string root)
      : base_(std::move(base)), root_(std::move(root)) {}

  const std::string& root() const { return root_; }

  FileStatus fileStatus(std::string_view path) const override;
  bool isOnPath(std::string_view) const override { return true; }
  GitFileStatus gitStatus(std::string_view path) const override { return base_->gitStatus(path); }
  void prepareGitStatus(const std::vector<std::string>& paths, bool withIgnored) const override {
    base_->prepareGitStatus(paths, withIgnored);
  }
  bool answersFromAnyThread() const override { return base_->answersFromAnyThread(); }

 private:
  std::shared_ptr<const FactProvider> base_;
  std::string root_;
};

}  // namespace lanternwick
