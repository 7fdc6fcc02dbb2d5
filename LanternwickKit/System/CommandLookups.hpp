#pragma once

// Commands looked up once per change of the folders they are looked up in.
// A check asks for the same few commands (npx, uvx, node, the agent tools)
// hundreds of times, and each question walks every folder of the PATH; the
// answers are kept while the folder list and each folder's identity and
// change times stay the same, which installing, removing or renaming a
// program in one of them changes. Answers are kept only while every folder
// last changed `settleSeconds` or more before the look, so a program put in
// within one clock tick of it can't hide. Safe to use from several threads
// at once.

#include "LanternwickKit/System/SystemFacts.hpp"

#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanternwick {

class CommandLookups {
 public:
  // `facts` gives the folders and answers the questions; it must outlive this.
  explicit CommandLookups(const SystemFacts& facts, int settleSeconds = 2)
      : facts_(facts), settleSeconds_(settleSeconds) {}

  CommandLookups(const CommandLookups&) = delete;
  CommandLookups& operator=(const CommandLookups&) = delete;

  // Looks at the folders again (one stat each) and drops the answers when the
  // list or any folder changed since the last look. Call it once before each
  // run of questions; until the first call, and while a folder changed
  // lately, nothing is kept.
  void refresh();

  // `SystemFacts::commandPath`, kept.
  std::optional<std::string> commandPath(std::string_view command) const;

 private:
  struct FolderStamp {
    std::string folder;
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    timespec changed = {};

    bool operator==(const FolderStamp& other) const;
  };

  const SystemFacts& facts_;
  const int settleSeconds_;
  mutable std::mutex lock_;
  bool looked_ = false;
  std::vector<FolderStamp> stamps_;
  mutable std::unordered_map<std::string, std::optional<std::string>> answers_;
};

}  // namespace lanternwick
