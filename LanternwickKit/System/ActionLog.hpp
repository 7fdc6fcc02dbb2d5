#pragma once

// The record of what the app did to the machine on its own authority: every
// attempt to stop a server and every cleanup appends one JSON line to
// "actions.jsonl" in the state folder, whatever the outcome. Appended, never
// rewritten; only the user may read it (it names projects and commands).
//
// Failures never reach the caller: a line that cannot be written is dropped.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lanternwick {

class ActionLog {
 public:
  struct Entry {
    std::chrono::system_clock::time_point date;  // when the action ended; whole seconds are kept
    std::string action;                          // "stop-server", "cleanup-<category>"
    std::string target;                          // what it was done to, in words
    std::string detail;                          // further context, possibly empty
    std::string outcome;                         // how it ended, as the writer words it

    bool operator==(const Entry&) const = default;
  };

  // Nothing is touched on disk until the first append.
  explicit ActionLog(std::string path);

  ActionLog(const ActionLog&) = delete;
  ActionLog& operator=(const ActionLog&) = delete;

  // Where the app's log is kept: "actions.jsonl" in the state folder. The
  // one that needs a log makes one there and hands it to the services.
  static std::string appLogPath();

  const std::string& path() const { return path_; }

  // One line, written with one write under the lock, so parallel appends never
  // interleave; the folder (0700) and file (0600) are made when missing.
  void append(const Entry& entry);

  // The entries in file order; lines that don't decode are skipped, and a
  // missing or unreadable file reads as none.
  std::vector<Entry> read() const;

  // The line an entry is written as, without its line feed.
  static std::string encodedLine(const Entry& entry);

 private:
  std::string path_;
  std::mutex lock_;  // serializes appends through this instance
};

}  // namespace lanternwick
