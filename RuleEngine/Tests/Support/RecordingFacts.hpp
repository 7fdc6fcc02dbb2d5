#pragma once

// A FactProvider for tests: answers from maps filled by the test and records
// every question in order, so a test can assert both what the checks concluded
// and what they asked. Unlisted paths are missing and outside any repository;
// unlisted commands are not on the PATH.

#include "RuleEngine/Engine/FactProvider.hpp"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class RecordingFacts final : public FactProvider {
 public:
  struct Call {
    std::string operation;  // "fileStatus", "isOnPath" or "gitStatus"
    std::string argument;

    bool operator==(const Call&) const = default;
  };

  std::map<std::string, FileStatus, std::less<>> files;
  std::set<std::string, std::less<>> commandsOnPath;
  std::map<std::string, GitFileStatus, std::less<>> git;

  FileStatus fileStatus(std::string_view path) const override;
  bool isOnPath(std::string_view command) const override;
  GitFileStatus gitStatus(std::string_view path) const override;

  // Every question asked so far, in order.
  std::vector<Call> calls() const;
  void clearCalls();

 private:
  void record(std::string_view operation, std::string_view argument) const;

  mutable std::mutex mutex_;
  mutable std::vector<Call> calls_;
};

}  // namespace lanternwick
