#include "LanternwickKit/Sessions/SessionStore.hpp"

#include "LanternwickKit/Platform/CombinedHash.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Document/PathCoding.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/ShellQuote.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lanternwick {

constexpr auto jsonFields(std::type_identity<SessionStore::Cached>) {
  return std::tuple{codedKey<ReferenceDateCoding>("modified", &SessionStore::Cached::modified),
                    requiredKey("size", &SessionStore::Cached::size),
                    requiredKey("summary", &SessionStore::Cached::summary)};
}

namespace {

constexpr std::int64_t progressInterval = 25;
// Far more than the summaries of tens of thousands of transcripts take.
constexpr std::size_t cacheReadLimit = std::size_t{256} << 20;
constexpr std::int64_t summaryMatchLimit = 3;

// Dates are compared to the microsecond: the cache file keeps them as seconds
// in a double, which at today's dates is good to a tenth of a microsecond, so
// that a date read back compares as the one written.
bool withinASecond(Date a, Date b) {
  using std::chrono::microseconds;
  return std::chrono::abs(std::chrono::round<microseconds>(a) - std::chrono::round<microseconds>(b)) <
         std::chrono::seconds(1);
}

// Transcripts are read on up to four threads (the caller's among them), and
// never more than the cores.
std::size_t readThreads() {
  constexpr unsigned mostThreads = 4;
  return std::min(mostThreads, std::max(1u, std::thread::hardware_concurrency()));
}

bool readsCodex(std::string_view toolID) { return toolID == "codex"; }

bool isTranscriptTool(std::string_view toolID) { return toolID == "claude-code" || toolID == "codex"; }

Date dateOf(const struct timespec& time) {
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(time.tv_sec) +
                                                         std::chrono::nanoseconds(time.tv_nsec)));
}

TranscriptSummary parseTranscript(TranscriptReader& reader, const TranscriptFile& file, const DayCalendar& calendar) {
  return readsCodex(file.tool)
             ? TranscriptParser::parseCodex(reader, calendar, TranscriptParser::systemNow, lastPathComponent(file.path))
             : TranscriptParser::parseClaudeCode(reader, calendar);
}

// Where an entry's transcripts lie: the entry's folders, and for Claude Code
// the same under the tool's other home, ~/.config/claude, which it uses when
// that exists.
std::vector<std::string> transcriptRoots(const ToolSpec& tool, const PathSpec& spec, const std::string& home) {
  std::vector<std::string> roots{expandTilde(spec.path, home)};
  constexpr std::string_view claudeHome = "~/.claude/";
  if (tool.id == "claude-code" && spec.path.starts_with(claudeHome)) {
    roots.push_back(home + "/.config/claude/" + spec.path.substr(claudeHome.size()));
  }
  return roots;
}

// The sample files of an entry's folder; a Claude Code session keeps its
// sub-agents' transcripts in "<session>/subagents/" beside its own.
std::vector<std::string> samplePatterns(const ToolSpec& tool, const PathSpec& spec) {
  std::vector<std::string> patterns{*spec.sampleFiles};
  if (tool.id == "claude-code" && spec.kind == PathKind::transcripts) {
    patterns.push_back("*/subagents/" + *spec.sampleFiles);
  }
  return patterns;
}

// The cache file's document: an object of entries keyed by path. Any entry
// that doesn't decode spoils the whole file.
std::optional<std::unordered_map<std::string, SessionStore::Cached>> decodedCache(std::string_view text) {
  std::expected<Node, ParseError> root = JSONParser{}.parse(text);
  if (!root) return std::nullopt;
  const OptionalView<Value::Members> members = root->value.objectMembers();
  if (!members) return std::nullopt;
  std::unordered_map<std::string, SessionStore::Cached> entries;
  entries.reserve(members->size());
  for (const Member& member : *members) {
    std::expected<SessionStore::Cached, DecodingError> entry = decodeJSON<SessionStore::Cached>(member.value);
    if (!entry) return std::nullopt;
    std::optional<std::string> path = pathFromStoredText(member.key());
    if (!path) return std::nullopt;
    entries.insert_or_assign(std::move(*path), std::move(*entry));
  }
  return entries;
}

// True when both hold the same entry objects under the same paths.
bool sameEntries(const std::unordered_map<std::string, std::shared_ptr<const SessionStore::Cached>>& a,
                 const std::unordered_map<std::string, std::shared_ptr<const SessionStore::Cached>>& b) {
  return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&b](const auto& entry) {
           auto found = b.find(entry.first);
           return found != b.end() && found->second == entry.second;
         });
}

std::string encodedCache(const std::unordered_map<std::string, std::shared_ptr<const SessionStore::Cached>>& cache) {
  Value::Object members;
  members.reserve(cache.size());
  for (const auto& [path, entry] : cache) members.push_back(makeMember(storedPathText(path), encodeJSON(*entry)));
  return writeJSON(Value::object(std::move(members)), JSONStyle::compact);
}

}  // namespace

SessionStore::SessionStore(RulePack pack, std::string home, std::optional<std::string> cacheFile)
    : pack_(std::move(pack)), home_(withoutTrailingSlash(home)), cacheFile_(std::move(cacheFile)) {
  if (!cacheFile_) return;
  std::expected<std::string, FileError> text = readFile(*cacheFile_, cacheReadLimit);
  if (!text) return;
  std::optional<std::unordered_map<std::string, Cached>> entries = decodedCache(*text);
  if (!entries) return;
  for (auto& [path, entry] : *entries) cache_.emplace(path, std::make_shared<const Cached>(std::move(entry)));
  cacheFileCurrent_ = true;
}

std::vector<TranscriptFile> SessionStore::transcriptFiles() const {
  const FolderGlob folders({.home = home_});
  std::vector<TranscriptFile> files;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const ToolSpec& tool : pack_.tools) {
    if (!isTranscriptTool(tool.id)) continue;
    for (const PathSpec& spec : tool.leftovers) {
      if (spec.kind != PathKind::transcripts && spec.kind != PathKind::sessions) continue;
      if (!spec.sampleFiles) continue;
      for (const std::string& root : transcriptRoots(tool, spec, home_)) {
        for (const std::string& folder : folders.glob(root)) {
          for (const std::string& pattern : samplePatterns(tool, spec)) {
            for (const std::string& path : folders.glob(folder + "/" + pattern)) {
              if (!path.ends_with(".jsonl")) continue;
              std::expected<struct stat, SystemError> info = statAt(AT_FDCWD, path);
              if (!info) continue;
              if (!seen.emplace(info->st_dev, info->st_ino).second) continue;
              files.push_back(
                  TranscriptFile{path, tool.id, dateOf(info->st_mtim), std::max<std::int64_t>(info->st_size, 0)});
            }
          }
        }
      }
    }
  }
  return files;
}

std::shared_ptr<const SessionStore::Cached> SessionStore::lookUp(const std::string& path) const {
  std::lock_guard guard(lock_);
  auto found = cache_.find(path);
  return found == cache_.end() ? nullptr : found->second;
}

std::vector<TranscriptSummary> SessionStore::refresh(const Progress& progress) {
  const std::vector<TranscriptFile> files = transcriptFiles();
  const DayCalendar calendar = DayCalendar::current();
  const auto listed = static_cast<std::int64_t>(files.size());
  Cache fresh;
  fresh.reserve(files.size());
  std::vector<TranscriptSummary> summaries;
  summaries.reserve(files.size());
  // Every file is looked up first; those that must be read are then parsed
  // on a few threads at once, the largest first, so that no thread is left
  // alone with a long transcript while the others wait. Results are taken in
  // listing order.
  std::vector<std::shared_ptr<const Cached>> entries(files.size());
  std::vector<std::size_t> toRead;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const TranscriptFile& file = files[index];
    std::shared_ptr<const Cached> cached = lookUp(file.path);
    if (cached && cached->size == file.size && withinASecond(file.modified, cached->modified)) {
      entries[index] = std::move(cached);
    } else {
      toRead.push_back(index);
    }
  }
  std::stable_sort(toRead.begin(), toRead.end(),
                   [&files](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });

  // Progress goes to the calling thread only, before the 1st file and then
  // each time another `progressInterval` files are handled.
  std::atomic<std::int64_t> handled = listed - static_cast<std::int64_t>(toRead.size());
  std::int64_t reported = -progressInterval;
  auto reportProgress = [&](std::int64_t upTo) {
    if (!progress) return;
    while (reported + progressInterval <= upTo && reported + progressInterval < listed) {
      reported += progressInterval;
      progress(reported, listed);
    }
  };
  reportProgress(0);
  const std::thread::id caller = std::this_thread::get_id();
  forEachConcurrently(toRead.size(), readThreads(), [&](std::size_t position) {
    if (std::this_thread::get_id() == caller) reportProgress(handled.load());
    const std::size_t index = toRead[position];
    const TranscriptFile& file = files[index];
    std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(file.path);
    if (reader) {
      TranscriptSummary summary = parseTranscript(*reader, file, calendar);
      ++transcriptsParsed_;
      // An agent writes the file after its last dated line (a closing line,
      // a rewrite); the session was active at least until then.
      if (!summary.lastActivity || *summary.lastActivity < file.modified) summary.lastActivity = file.modified;
      entries[index] = std::make_shared<const Cached>(Cached{file.modified, file.size, std::move(summary)});
    }
    ++handled;
  });
  reportProgress(listed);
  const bool parsedAny = !toRead.empty();
  for (std::size_t index = 0; index < files.size(); ++index) {
    if (!entries[index]) continue;  // couldn't be read
    summaries.push_back(entries[index]->summary);
    fresh.insert_or_assign(files[index].path, std::move(entries[index]));
  }
  bool needsWrite = false;
  {
    std::lock_guard guard(lock_);
    // Entries taken over unchanged are the same objects, so an unchanged
    // cache is told by comparing pointers.
    const bool unchanged = !parsedAny && sameEntries(fresh, cache_);
    needsWrite = !unchanged || !cacheFileCurrent_;
    if (needsWrite) cacheFileCurrent_ = false;
    cache_ = fresh;
  }
  if (needsWrite) saveCache(fresh);
  return summaries;
}

void SessionStore::saveCache(const Cache& cache) {
  if (!cacheFile_) return;
  const std::string folder = parentFolder(*cacheFile_);
  if (!folder.empty()) (void)createFolders(folder);
  const bool written = writeStateFileAtomically(*cacheFile_, encodedCache(cache)).has_value();
  if (!written) return;
  std::lock_guard guard(lock_);
  // A refresh that finished meanwhile may have replaced the cache: the file
  // is current only when it holds what the cache holds now.
  cacheFileCurrent_ = sameEntries(cache, cache_);
}

std::vector<SessionStore::SearchResult> SessionStore::search(std::string_view query, std::int64_t limit,
                                                             const CancellationTest& isCancelled) const {
  const std::string_view trimmed = trimmedWhiteSpace(query);
  if (graphemeCount(trimmed) < 2) return {};
  std::vector<TranscriptFile> files = transcriptFiles();
  std::stable_sort(files.begin(), files.end(),
                   [](const TranscriptFile& x, const TranscriptFile& y) { return x.modified > y.modified; });
  std::optional<DayCalendar> calendar;
  std::vector<SearchResult> results;
  for (const TranscriptFile& file : files) {
    if (isCancelled && isCancelled()) break;
    if (static_cast<std::int64_t>(results.size()) >= limit) break;
    std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(file.path);
    if (!reader) continue;
    std::vector<TranscriptSearch::Match> found =
        TranscriptSearch::matches(*reader, file.tool, trimmed, summaryMatchLimit);
    if (found.empty()) continue;
    std::optional<TranscriptSummary> parsed;
    std::shared_ptr<const Cached> cached = lookUp(file.path);
    if (!cached) {
      if (!calendar) calendar = DayCalendar::current();
      reader->rewind();
      parsed = parseTranscript(*reader, file, *calendar);
    }
    const TranscriptSummary& summary = cached ? cached->summary : *parsed;
    results.push_back(SearchResult{file.path, file.tool, summary.sessionID, summary.cwd,
                                   summary.lastActivity.value_or(file.modified), std::move(found)});
  }
  return results;
}

std::map<std::string, SessionStore::Cached> SessionStore::cachedEntries() const {
  std::lock_guard guard(lock_);
  std::map<std::string, Cached> entries;
  for (const auto& [path, entry] : cache_) entries.emplace(path, *entry);
  return entries;
}

bool SessionStore::isSessionIDShape(std::string_view id) {
  // The id is read from a transcript a project can write. Quoting keeps it one
  // word but can't stop "--dangerously-skip-permissions" from being read as
  // an option: only an id the tools themselves make is offered.
  if (id.empty() || id.size() > maximumSessionIDLength || id.front() == '-') return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::optional<std::string> SessionStore::resumeCommand(std::string_view toolID,
                                                       const std::optional<std::string>& sessionID,
                                                       const std::optional<std::string>& cwd) {
  if (!sessionID || !isSessionIDShape(*sessionID)) return std::nullopt;
  const std::string command =
      std::string(readsCodex(toolID) ? "codex resume " : "claude --resume ") + shellQuote(*sessionID);
  // A relative folder would be taken from wherever the command is pasted.
  if (!cwd || !cwd->starts_with('/')) return command;
  return "cd " + shellQuote(*cwd) + " && " + command;
}

std::vector<UsageRow> SessionStore::usageRows(const std::vector<TranscriptSummary>& summaries) {
  struct Counted {
    std::size_t row;  // in `rows`
    MessageUse use;
  };
  std::vector<UsageRow> rows;
  std::unordered_map<std::uint64_t, Counted> counted;
  auto takeAway = [&rows](std::size_t row, const MessageUse& use) {
    UsageRow& from = rows[row];
    from.input -= use.input;
    from.output -= use.output;
    from.cacheRead -= use.cacheRead;
    from.cacheWrite -= use.cacheWrite;
    from.cacheWriteLong -= use.cacheWriteLong;
    from.messages -= 1;
  };
  bool tookAny = false;
  for (const TranscriptSummary& summary : summaries) {
    const std::size_t first = rows.size();
    rows.insert(rows.end(), summary.rows.begin(), summary.rows.end());
    if (summary.messageUses.empty()) continue;
    for (const MessageUse& use : summary.messageUses.unpacked()) {
      if (use.row < 0 || static_cast<std::size_t>(use.row) >= summary.rows.size()) continue;
      const std::size_t row = first + static_cast<std::size_t>(use.row);
      auto [entry, inserted] = counted.try_emplace(use.key, Counted{row, use});
      if (inserted) continue;
      // A message met again counts once, as within one transcript: from a
      // copy with a stop reason, else from the copy met first.
      tookAny = true;
      if (use.final && !entry->second.use.final) {
        takeAway(entry->second.row, entry->second.use);
        entry->second = Counted{row, use};
      } else {
        takeAway(row, use);
      }
    }
  }
  if (tookAny) std::erase_if(rows, [](const UsageRow& row) { return row.messages <= 0; });
  return rows;
}

TextMap<SkillUse> SessionStore::skillUsage(const std::vector<TranscriptSummary>& summaries) {
  TextMap<SkillUse> total;
  for (const TranscriptSummary& summary : summaries) {
    for (const auto& [name, use] : summary.skills) {
      SkillUse& entry = total[name];
      entry.count += use.count;
      if (use.lastUsed && (!entry.lastUsed || *entry.lastUsed < *use.lastUsed)) entry.lastUsed = use.lastUsed;
    }
  }
  return total;
}

}  // namespace lanternwick

namespace {

std::optional<std::int64_t> dateHashValue(const std::optional<lanternwick::Date>& date) {
  if (!date) return std::nullopt;
  return date->time_since_epoch().count();
}

}  // namespace

std::size_t std::hash<lanternwick::TranscriptFile>::operator()(const lanternwick::TranscriptFile& file) const noexcept {
  return lanternwick::combinedHash(file.path, file.tool,
                                   static_cast<std::int64_t>(file.modified.time_since_epoch().count()), file.size);
}

std::size_t std::hash<lanternwick::SessionStore::SearchResult>::operator()(
    const lanternwick::SessionStore::SearchResult& result) const noexcept {
  std::size_t matches = 0;
  for (const lanternwick::TranscriptSearch::Match& match : result.matches) {
    matches = lanternwick::combinedHash(matches, match.role, match.snippet, dateHashValue(match.date));
  }
  return lanternwick::combinedHash(result.path, result.tool, result.sessionID, result.cwd,
                                   dateHashValue(result.lastActivity), matches);
}
