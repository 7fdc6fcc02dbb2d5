#pragma once

// The index of the agents' transcripts: finds the Claude Code and Codex
// transcripts through the rule pack's leftover entries, reads each into a
// summary, and keeps the summaries in a cache file, so that a transcript that
// hasn't changed is never read again, not even after a restart. On top of it:
// full-text search over prompts and replies, newest transcripts first, and the
// command that resumes a session.
//
// Transcripts are read in pieces, never mapped: an agent may truncate or
// rewrite its transcript while it is read. Each file counts once, however many
// entries or linked folders reach it. Nothing here fails: what can't be read
// gives fewer results.
//
// One long-lived store is shared by reference; its operations may run on any
// thread at the same time. The lock guards the cache and nothing else.

#include "LanternwickKit/Sessions/TranscriptParser.hpp"
#include "LanternwickKit/Sessions/TranscriptSearch.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanternwick {

// One transcript found on disk.
struct TranscriptFile {
  std::string path;
  std::string tool;  // the id of the tool whose entry led to it: "claude-code" or "codex"
  Date modified;     // to the nanosecond
  std::int64_t size = 0;

  bool operator==(const TranscriptFile&) const = default;
};

class SessionStore {
 public:
  // What the store remembers of one transcript.
  struct Cached {
    Date modified;  // the file's when it was read
    std::int64_t size = 0;
    TranscriptSummary summary;

    bool operator==(const Cached&) const = default;
  };

  // One transcript that matched a search.
  struct SearchResult {
    std::string path;
    std::string tool;
    std::optional<std::string> sessionID;
    std::optional<std::string> cwd;
    std::optional<Date> lastActivity;              // always filled by a search
    std::vector<TranscriptSearch::Match> matches;  // at most three, in file order

    bool operator==(const SearchResult&) const = default;
  };

  // Called with the files handled so far and the number listed.
  using Progress = std::function<void(std::int64_t handled, std::int64_t listed)>;
  // Answers true when a search is to stop.
  using CancellationTest = std::function<bool()>;

  // Reads the cache file when one is named; a missing, unreadable or malformed
  // one leaves the cache empty. Writes nothing.
  SessionStore(RulePack pack, std::string home, std::optional<std::string> cacheFile);
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  const RulePack& pack() const { return pack_; }
  const std::string& home() const { return home_; }
  const std::optional<std::string>& cacheFile() const { return cacheFile_; }

  // Every transcript the "claude-code" and "codex" tools' transcript and
  // session entries with sample files lead to, in tool, entry and walk order;
  // a file reached again (same device and inode) is left out. Claude Code's
  // entries under "~/.claude/" are also looked for under "~/.config/claude/",
  // and its transcripts' sample files also in "<session>/subagents/".
  std::vector<TranscriptFile> transcriptFiles() const;

  // A summary per transcript that could be read, in listing order. A cached
  // summary is reused when the file's size is the same and its date lies
  // within a second of the cached one. The cache is replaced by what this
  // listing found and written to the cache file (0600) when it changed.
  // Progress is reported on the calling thread with 0, 25, 50... files
  // handled, each once and in order, all below the number listed. The files
  // to read are parsed on up to four threads, the largest first.
  std::vector<TranscriptSummary> refresh(const Progress& progress = {});

  // The transcripts whose prompts or replies hold the query, newest first, at
  // most `limit`. A query of fewer than two characters (white space around it
  // dropped) finds nothing without listing a file. Each file is read in
  // pieces and let go before the next; the cancellation test is asked before
  // each file.
  std::vector<SearchResult> search(std::string_view query, std::int64_t limit,
                                   const CancellationTest& isCancelled = {}) const;

  // The cache as it stands, by path.
  std::map<std::string, Cached> cachedEntries() const;

  // How many transcripts this store has parsed in refreshes, for measuring
  // what a refresh reads.
  std::int64_t transcriptsParsed() const { return transcriptsParsed_.load(); }

  // "claude --resume <id>" ("codex resume <id>" for "codex"), after
  // "cd <folder> && " when the folder is absolute; none without a session id
  // of the tools' own shape (`isSessionIDShape`). Both the folder and the id
  // come from a transcript and are quoted.
  static std::optional<std::string> resumeCommand(std::string_view toolID, const std::optional<std::string>& sessionID,
                                                  const std::optional<std::string>& cwd);

  // Whether the text is a session id as the tools make them (a UUID, or
  // letters, digits, "_" and "-"), not starting with "-", so that no command
  // line reads it as an option.
  static bool isSessionIDShape(std::string_view id);
  static constexpr std::size_t maximumSessionIDLength = 128;

  // The rows of every summary, in the order given, where a message found in
  // several transcripts (a resumed or forked session) counts in one of them
  // only: a copy with a stop reason, else the first. A row left without
  // messages is dropped.
  static std::vector<UsageRow> usageRows(const std::vector<TranscriptSummary>& summaries);

  // Per skill name, the total count and the latest use.
  static TextMap<SkillUse> skillUsage(const std::vector<TranscriptSummary>& summaries);

 private:
  using Cache = std::unordered_map<std::string, std::shared_ptr<const Cached>>;

  std::shared_ptr<const Cached> lookUp(const std::string& path) const;
  void saveCache(const Cache& cache);

  RulePack pack_;
  std::string home_;
  std::optional<std::string> cacheFile_;
  mutable std::mutex lock_;
  Cache cache_;                    // guarded by lock_
  bool cacheFileCurrent_ = false;  // guarded by lock_: the file holds `cache_`
  std::atomic<std::int64_t> transcriptsParsed_ = 0;
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::TranscriptFile> {
  std::size_t operator()(const lanternwick::TranscriptFile& file) const noexcept;
};

template <>
struct std::hash<lanternwick::SessionStore::SearchResult> {
  std::size_t operator()(const lanternwick::SessionStore::SearchResult& result) const noexcept;
};
