/*
 * Checks how a session store lists transcript files, keeps their summaries in a cache file,
 * searches them and builds resume commands. The tests on the fixture write transcripts under a
 * temporary home, run a store over a small rule pack and compare its answers with the files.
 * Stores made by the fixture share one cache path, so a second store stands for the program after
 * a restart. The count of parsed transcripts then tells whether a summary came from a file or from
 * the cache. The last two tests call static functions and touch no files.
 */
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"
#include "LanternwickKit/Tests/Support/TranscriptWriter.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Transcripts of both tools, entries that must not count (no sample files, a
// kind that isn't transcripts or sessions, another tool), and a second entry
// that reaches the Codex files again.
std::string toolsJSON(const std::string& claudeSamples = "*.jsonl") {
  // The sample pattern is pasted between two JSON quotes: the first raw string ends just after an
  // opening quote and the next begins with the closing one. A pattern holding a quote or a
  // backslash would therefore break the JSON.
  return R"([
    {"id":"claude-code","name":"Claude Code","hookEvents":[],"configFiles":[],"leftovers":[
      {"id":"claude-transcripts","path":"~/.claude/projects/*","kind":"transcripts","scope":"global","sampleFiles":")" +
         claudeSamples + R"("},
      {"id":"claude-no-samples","path":"~/.claude/projects/*","kind":"transcripts","scope":"global"},
      {"id":"claude-logs","path":"~/.claude/logs","kind":"logs","scope":"global","sampleFiles":"*.jsonl"}]},
    {"id":"cursor","name":"Cursor","hookEvents":[],"configFiles":[],"leftovers":[
      {"id":"cursor-chats","path":"~/.cursor/chats","kind":"transcripts","scope":"global","sampleFiles":"*.jsonl"}]},
    {"id":"codex","name":"Codex","hookEvents":[],"configFiles":[],"leftovers":[
      {"id":"codex-sessions","path":"~/.codex/sessions","kind":"transcripts","scope":"global",
       "sampleFiles":"**/rollout-*.jsonl"},
      {"id":"codex-again","path":"~/.codex/sessions/2026","kind":"sessions","scope":"global","sampleFiles":"**/*.jsonl"}]}])";
}

// Builds a date from Unix time. Seconds and nanoseconds are added before the cast, so a fraction
// is lost only where Date itself is coarser than a nanosecond.
Date at(std::int64_t unixSeconds, std::int64_t nanoseconds = 0) {
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(unixSeconds) +
                                                         std::chrono::nanoseconds(nanoseconds)));
}

// Transcript lines are dated 10:00 on the same day by default, two hours earlier, so a test can
// tell a date taken from a file from one taken from its lines.
constexpr std::int64_t march1 = 1'772'366'400;  // 2026-03-01T12:00:00Z

// Sets both the access and the modification date of a file. A failed ASSERT leaves only this
// helper, not the test that called it.
void setModified(const std::string& path, Date date) {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
  // The count is split into whole seconds and the rest: march1 with 123456789 ns becomes
  // 1772366400 and 123456789. This holds for dates from 1970 on, since an earlier one with a
  // fraction would give a negative nanosecond part, which utimensat refuses.
  const struct timespec times[2] = {{sinceEpoch / 1'000'000'000, sinceEpoch % 1'000'000'000},
                                    {sinceEpoch / 1'000'000'000, sinceEpoch % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Creates missing parent folders and replaces a file that is already there. Without a date the
// file keeps the time of writing, so tests that compare dates have to pass one or call setModified
// later.
void write(const std::string& path, const std::string& contents, std::optional<Date> modified = std::nullopt) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary that closes at the end of this statement. The date has to be set
  // after that, because a later flush would move it to the present.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
  if (modified) setModified(path, *modified);
}

// Returns the bytes unchanged, or an empty string when the file can't be opened, so a missing file
// shows up as a failed comparison in the caller.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A Claude Code transcript of one reply and one prompt in session `session`;
// texts of the same length give files of the same size.
std::string claudeTranscript(const std::string& session, const std::string& reply = "Done.",
                             const std::string& timestamp = "2026-03-01T10:00:00.000Z",
                             const std::string& prompt = "fix the build") {
  transcript::Assistant message;
  message.sessionId = session;
  message.text = reply;
  message.timestamp = timestamp;
  return transcript::line(message) + "\n" + transcript::userLine(prompt, timestamp) + "\n";
}

// A Codex transcript of four lines: session data, turn settings, one prompt and a token count.
// Only the first line is given the session id, and all four carry the same timestamp.
std::string codexTranscript(const std::string& session, const std::string& timestamp = "2026-03-01T10:00:00Z") {
  return transcript::codexMeta(session, "/home/ana/tool", timestamp) + "\n" +
         transcript::codexTurn("gpt-5", std::nullopt, timestamp) + "\n" +
         transcript::codexMessage("user", {"fix the build"}, timestamp) + "\n" +
         transcript::codexTokens(100, 10, 20, timestamp) + "\n";
}

// Each test gets a new fixture and with it a new TemporaryHome. The path helpers only build names;
// nothing exists on disk until a test writes it.
class SessionStoreHome : public ::testing::Test {
 protected:
  std::string claudeFile(const std::string& name) const { return home / (".claude/projects/-home-ana-app/" + name); }
  std::string codexFile(const std::string& name) const { return home / (".codex/sessions/2026/03/01/" + name); }
  std::string cachePath() const { return stateFolder() + "/sessions-cache-3.json"; }

  // The home is passed with a trailing slash, while the paths that tests expect are joined without
  // one. Listings therefore also check that the slash isn't doubled in a transcript's path.
  SessionStore store(const std::string& samples = "*.jsonl") const {
    return SessionStore(packWithTools(toolsJSON(samples)), home.path() + "/", cachePath());
  }

  // Tells a missing entry from one without a session id: the first gives "(no entry)", the second
  // nullopt. The map is kept in a local because the iterator points into it.
  std::optional<std::string> cachedSession(const SessionStore& from, const std::string& path) const {
    const auto entries = from.cachedEntries();
    auto found = entries.find(path);
    if (found == entries.end()) return "(no entry)";
    return found->second.summary.sessionID;
  }

  TemporaryHome home;
};

TEST_F(SessionStoreHome, ListsEachTranscriptOfBothToolsOnceWithItsDateToTheNanosecond) {
  write(claudeFile("a.jsonl"), claudeTranscript("s-a"), at(march1, 123'456'789));
  // Neither of these two names fits "*.jsonl": the pattern is matched by case, which leaves out
  // b.JSONL, and c.json has another ending.
  write(claudeFile("b.JSONL"), claudeTranscript("s-b"));
  write(claudeFile("c.json"), claudeTranscript("s-c"));
  write(claudeFile("s-a/subagents/agent-1.jsonl"), claudeTranscript("s-a"));
  write(home / ".claude/logs/log.jsonl", claudeTranscript("s-l"));
  write(home / ".cursor/chats/chat.jsonl", claudeTranscript("s-cursor"));
  write(codexFile("rollout-1.jsonl"), codexTranscript("c-1"), at(march1 + 5));
  fs::create_symlink(home / ".claude/projects/-home-ana-app", home / ".claude/projects/linked");
  fs::create_directories(home / ".claude/projects/linked-too");
  fs::create_hard_link(claudeFile("a.jsonl"), home / ".claude/projects/linked-too/a.jsonl");

  // This file is dated two seconds after the Codex one but is expected before it. The listing
  // keeps the files of one tool together and is not sorted by date across tools.
  write(home / ".config/claude/projects/-home-ana-web/s-w.jsonl", claudeTranscript("s-w"), at(march1 + 7));
  // The sub-agent's file was written without a date, and the expected list compares dates exactly,
  // so it gets a fixed one here.
  setModified(claudeFile("s-a/subagents/agent-1.jsonl"), at(march1 + 3));

  // Sub-agents' transcripts in "<session>/subagents/", and the tool's other
  // home, ~/.config/claude, are read too.
  EXPECT_EQ(store().transcriptFiles(),
            (std::vector<TranscriptFile>{{claudeFile("a.jsonl"), "claude-code", at(march1, 123'456'789),
                                          static_cast<std::int64_t>(claudeTranscript("s-a").size())},
                                         {claudeFile("s-a/subagents/agent-1.jsonl"), "claude-code", at(march1 + 3),
                                          static_cast<std::int64_t>(claudeTranscript("s-a").size())},
                                         {home / ".config/claude/projects/-home-ana-web/s-w.jsonl", "claude-code",
                                          at(march1 + 7), static_cast<std::int64_t>(claudeTranscript("s-w").size())},
                                         {codexFile("rollout-1.jsonl"), "codex", at(march1 + 5),
                                          static_cast<std::int64_t>(codexTranscript("c-1").size())}}));

  // Sample files that reach them already list them once.
  std::vector<std::string> paths;
  for (const TranscriptFile& file : store("**/*.jsonl").transcriptFiles()) paths.push_back(file.path);
  EXPECT_EQ(paths, (std::vector<std::string>{claudeFile("a.jsonl"), claudeFile("s-a/subagents/agent-1.jsonl"),
                                             home / ".config/claude/projects/-home-ana-web/s-w.jsonl",
                                             codexFile("rollout-1.jsonl")}));
}

// One store caches seven files, the files are rewritten, and a second store refreshes from the
// cache. A file is parsed again when its size differs or its date moved by a second or more. A
// rewrite of the same size within less than a second keeps the old summary.
TEST_F(SessionStoreHome, RefreshReadsOnlyWhatChangedInSizeOrByASecond) {
  struct Case {
    const char* name;
    std::string replyAfter;          // the reply after the change ("Done." before)
    std::chrono::nanoseconds shift;  // of the file's date after the change
    bool parsedAgain;
  };
  // "Done." and "Dome." have the same length, as have the ids "old-id" and "new-id", so the
  // content can change without the size. Only "Done.!" adds a byte.
  const Case cases[] = {
      {"unchanged", "Done.", 0ns, false},
      {"same size, content changed, date put back", "Dome.", 0ns, false},
      {"same size, date half a second later", "Dome.", 500ms, false},
      {"same size, date half a second earlier", "Dome.", -500ms, false},
      {"same size, date a second later", "Dome.", 1s, true},
      {"same size, date a second earlier", "Dome.", -1s, true},
      {"one more byte, date put back", "Done.!", 0ns, true},
  };
  // The quarter second matters. Half a second earlier is march1 - 0.25 s, which lies in the
  // previous whole second, yet the file must count as unchanged. A store comparing dates cut to
  // whole seconds would read it again and fail that case.
  const Date base = at(march1, 250'000'000);
  std::vector<std::string> paths;
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    paths.push_back(claudeFile("t" + std::to_string(index) + ".jsonl"));
    write(paths.back(), claudeTranscript("old-id"), base);
  }
  const auto count = static_cast<std::int64_t>(std::size(cases));
  {
    SessionStore first = store();
    EXPECT_EQ(first.refresh().size(), std::size(cases));
    EXPECT_EQ(first.transcriptsParsed(), count);
    // The parse count runs over the store's whole life, so it has to stay at seven here rather
    // than return to zero.
    EXPECT_EQ(first.refresh().size(), std::size(cases));
    EXPECT_EQ(first.transcriptsParsed(), count) << "the second refresh read a file";
  }
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    // Whatever changed names another session, so the summary tells whether it was read.
    const std::string id = cases[index].replyAfter == "Done." ? "old-id" : "new-id";
    // The file is replaced under the same path, with its date set relative to the cached one. The
    // unchanged case also goes through here and gets back the same bytes and date.
    write(paths[index], claudeTranscript(id, cases[index].replyAfter), base + cases[index].shift);
  }
  // A new store works from the cache file the first one wrote.
  SessionStore second = store();
  second.refresh();
  std::int64_t expectedParsed = 0;
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(cases[index].name);
    EXPECT_EQ(cachedSession(second, paths[index]), cases[index].parsedAgain ? "new-id" : "old-id");
    if (cases[index].parsedAgain) ++expectedParsed;
  }
  // Three of the seven: the two dates moved by a full second and the file that grew by a byte.
  EXPECT_EQ(second.transcriptsParsed(), expectedParsed);
}

// A resumed or forked session copies replies into its own transcript.
TEST_F(SessionStoreHome, AMessageInTwoTranscriptsCountsOnce) {
  // Both totals are taken over the two transcripts together, after copies have been dropped.
  struct Case {
    const char* name;
    std::vector<transcript::Assistant> first;
    std::vector<transcript::Assistant> second;
    std::int64_t messages;
    std::int64_t output;
  };
  // Makes one reply line. The input is fixed at 100 because only messages and output are compared.
  // Passing nullopt as the stop reason makes a line of a reply that hasn't ended yet.
  auto reply = [](std::optional<std::string> id, std::optional<std::string> request, std::int64_t output,
                  std::optional<std::string> stop = "end_turn") {
    transcript::Assistant a;
    a.id = std::move(id);
    a.requestId = std::move(request);
    a.usage = transcript::Usage{.input = 100, .output = output};
    a.stopReason = std::move(stop);
    return a;
  };
  // Two lines are one message when both the message id and the request id agree, or when the
  // request id agrees and neither has a message id. Of two copies the one with a stop reason
  // counts, in whichever file it is: 50 and not 5. With m1 in both files and m2 in one, the output
  // is 50 + 7 = 57.
  const Case cases[] = {
      {"the same final line in both", {reply("m1", "r1", 50)}, {reply("m1", "r1", 50)}, 1, 50},
      {"the second copy has the stop reason", {reply("m1", "r1", 5, std::nullopt)}, {reply("m1", "r1", 50)}, 1, 50},
      {"the first copy has the stop reason", {reply("m1", "r1", 50)}, {reply("m1", "r1", 5, std::nullopt)}, 1, 50},
      {"by request id", {reply(std::nullopt, "r1", 50)}, {reply(std::nullopt, "r1", 50)}, 1, 50},
      {"among other messages", {reply("m1", "r1", 50), reply("m2", "r2", 7)}, {reply("m1", "r1", 50)}, 2, 57},
      {"different messages", {reply("m1", "r1", 50)}, {reply("m2", "r2", 7)}, 2, 57},
      {"one message id under another request", {reply("m1", "r1", 50)}, {reply("m1", "r2", 7)}, 2, 57},
      {"without ids nothing is taken for a copy",
       {reply(std::nullopt, std::nullopt, 50)},
       {reply(std::nullopt, std::nullopt, 50)},
       2,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same two file names, so both the transcripts and the cache of the case
    // before have to go. Otherwise a file of equal size written within a second could be answered
    // from the old summary. Removing what isn't there is no error, which the first round relies
    // on.
    fs::remove_all(home / ".claude");
    fs::remove(cachePath());
    auto text = [](const std::vector<transcript::Assistant>& replies) {
      std::string lines;
      for (const transcript::Assistant& a : replies) lines += transcript::line(a) + "\n";
      return lines;
    };
    write(claudeFile("first.jsonl"), text(c.first));
    write(claudeFile("second.jsonl"), text(c.second));
    // Adds up messages and output over all rows. The pair starts at zero, so an empty list gives
    // zeros.
    auto totals = [](const std::vector<UsageRow>& rows) {
      std::pair<std::int64_t, std::int64_t> sum;
      for (const UsageRow& row : rows) {
        sum.first += row.messages;
        sum.second += row.output;
      }
      return sum;
    };
    SessionStore first = store();
    EXPECT_EQ(totals(SessionStore::usageRows(first.refresh())), std::pair(c.messages, c.output));
    // The same from the cache file, without reading a transcript.
    SessionStore second = store();
    EXPECT_EQ(totals(SessionStore::usageRows(second.refresh())), std::pair(c.messages, c.output));
    EXPECT_EQ(second.transcriptsParsed(), 0);
  }
}

TEST_F(SessionStoreHome, ATranscriptWhoseNameIsNotUTF8IsCachedLikeAnyOther) {
  // The byte 0xff occurs nowhere in UTF-8. The dot after it ends the hex escape; a letter from a
  // to f in its place would be read as part of the number.
  write(claudeFile("caf\xff.jsonl"), claudeTranscript("s-bytes"));
  SessionStore first = store();
  ASSERT_EQ(first.refresh().size(), 1u);
  first.refresh();
  // One parse over two refreshes shows that the second found the entry under the same odd path.
  EXPECT_EQ(first.transcriptsParsed(), 1);
  EXPECT_EQ(cachedSession(first, claudeFile("caf\xff.jsonl")), "s-bytes");
}

TEST_F(SessionStoreHome, AMalformedCacheFileIsReadAsEmpty) {
  write(claudeFile("a.jsonl"), claudeTranscript("s-a"));
  write(codexFile("rollout-1.jsonl"), codexTranscript("c-1"));
  // The writer lives only inside this lambda. It produces a real cache of two entries, from which
  // the cases below are cut and joined.
  const std::string valid = [&] {
    SessionStore writer = store();
    writer.refresh();
    return readText(cachePath());
  }();
  // Makes sure that the text really is a filled cache, since an empty one would make the cases
  // built from it meaningless.
  ASSERT_NE(valid.find(claudeFile("a.jsonl")), std::string::npos);
  const std::string noSize = R"({"/x.jsonl":{"modified":1.5,"summary":{"tool":"codex","rows":[],"skills":{}}}})";
  struct Case {
    const char* name;
    std::optional<std::string> contents;
    std::int64_t parsed;
  };
  // Both files are parsed again whenever the cache can't be used as a whole; no good entry is
  // rescued from beside a bad one. The joined case drops the last brace of the valid text and the
  // first brace of the entry without size, which gives one well-formed object of three entries.
  const Case cases[] = {
      {"the cache an earlier store wrote", valid, 0},
      {"no file", std::nullopt, 2},
      {"an empty file", "", 2},
      {"a list", "[]", 2},
      {"an entry without size", noSize, 2},
      {"a good cache with one entry without size", valid.substr(0, valid.size() - 1) + "," + noSize.substr(1), 2},
      {"cut short", valid.substr(0, valid.size() / 2), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader of the case before has refreshed and may have left a good cache. Without this
    // removal the case with no file would find one and parse nothing.
    fs::remove(cachePath());
    if (c.contents) write(cachePath(), *c.contents);
    SessionStore reader = store();
    EXPECT_EQ(reader.refresh().size(), 2u);
    EXPECT_EQ(reader.transcriptsParsed(), c.parsed);
  }
}

// An entry must leave the cache with its transcript, so that the file doesn't grow with sessions
// that are gone.
TEST_F(SessionStoreHome, TheCacheFileHoldsWhatTheLastRefreshListed) {
  write(claudeFile("a.jsonl"), claudeTranscript("s-a"));
  write(claudeFile("b.jsonl"), claudeTranscript("s-b"));
  SessionStore sessions = store();
  sessions.refresh();
  fs::remove(claudeFile("b.jsonl"));
  sessions.refresh();
  EXPECT_EQ(sessions.cachedEntries().size(), 1u);
  const std::string text = readText(cachePath());
  // Readable and writable by the owner only, since the entries tell of the user's sessions and
  // folders.
  EXPECT_EQ(modeOf(cachePath()), 0600);
  EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
  std::expected<Node, ParseError> root = JSONParser{}.parse(text);
  ASSERT_TRUE(root);
  ASSERT_TRUE(root->value.objectMembers());
  ASSERT_EQ(root->value.objectMembers()->size(), 1u);
  EXPECT_EQ(root->value.objectMembers()->front().key(), claudeFile("a.jsonl"));
  // Dates as seconds since 2001.
  const Node* modified = root->value.objectMembers()->front().value.value.lookup("modified");
  ASSERT_TRUE(modified && modified->value.numberValue());
  // The number counts from 2001 and not from 1970: noon on 1 March 2026 would be 794059200 instead
  // of 1772366400. A millisecond is allowed for what is lost in writing the fraction as text.
  EXPECT_NEAR(*modified->value.numberValue(),
              secondsSinceReferenceDate(sessions.cachedEntries().begin()->second.modified), 1e-3);
}

TEST_F(SessionStoreHome, ATranscriptWhoseNameIsNotUTF8IsFoundInTheCacheAfterARestart) {
  // A byte that isn't UTF-8, a line feed, and the longest name a folder holds.
  std::string name = "\xff\nname";
  // The ending takes 6 of the 255 bytes, so the name is filled with b up to 249 before it is
  // added. A longer name couldn't be created on common file systems.
  name.resize(255 - std::string(".jsonl").size(), 'b');
  name += ".jsonl";
  write(claudeFile(name), claudeTranscript("s-odd"));
  (void)store().refresh();
  // The cache has to stay valid UTF-8 although the path isn't, so the path can't be written into
  // it byte for byte.
  EXPECT_TRUE(isValidUTF8(readText(cachePath())));

  SessionStore restarted = store();
  // This store is never refreshed, so the entry can only come from the cache file, and its key
  // must have turned back into the exact bytes of the path.
  EXPECT_EQ(cachedSession(restarted, claudeFile(name)), "s-odd");
  ASSERT_EQ(restarted.cachedEntries().size(), 1u);
}

// The callback gets the number of files handled so far and the number listed, before files 0, 25
// and 50 of 60. There is no closing call at 60, and files answered from the cache count like those
// that are read.
TEST_F(SessionStoreHome, ProgressComesBeforeEveryTwentyFifthFile) {
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
  const std::thread::id caller = std::this_thread::get_id();
  bool onCaller = true;
  // Changes the test's variables without a lock, which works only if refresh calls it on the
  // thread that called refresh. The comparison of thread ids checks just that.
  auto record = [&](std::int64_t handled, std::int64_t listed) {
    calls.emplace_back(handled, listed);
    onCaller = onCaller && std::this_thread::get_id() == caller;
  };
  store().refresh(record);
  EXPECT_TRUE(calls.empty()) << "an empty listing reports nothing";
  // Files of different sizes, so that the largest-first order differs from
  // the listing's.
  for (int index = 0; index < 60; ++index) {
    // Reply lengths run from 1 to 1801 characters in steps of 300 and repeat every seven files.
    write(claudeFile(std::to_string(index) + ".jsonl"),
          claudeTranscript("s-" + std::to_string(index), std::string(1 + index % 7 * 300, 'x')));
  }
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{0, 60}, {25, 60}, {50, 60}};
  struct Case {
    const char* name;
    std::function<void()> prepare;
  };
  // The order of the cases matters: the first fills the cache that the second reads, and the third
  // changes files which that cache already knows.
  const Case cases[] = {
      {"every file read",
       [] {
       }},
      {"every file from the cache",
       [] {
       }},
      {"half of them changed",
       [&] {
         // The thirty files with even numbers get a reply of 2500 characters, longer than any
         // before, so their size differs and they are read again whatever their date.
         for (int index = 0; index < 60; index += 2) {
           write(claudeFile(std::to_string(index) + ".jsonl"),
                 claudeTranscript("s-" + std::to_string(index), std::string(2500, 'y')));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    calls.clear();
    std::vector<TranscriptSummary> summaries = store().refresh(record);
    EXPECT_EQ(calls, expected);
    const std::vector<TranscriptFile> listing = store().transcriptFiles();
    ASSERT_EQ(summaries.size(), listing.size());
    for (std::size_t index = 0; index < listing.size(); ++index) {
      // The file name gives the expected session, as in "12.jsonl" for "s-12", so each summary is
      // checked against the listed file at the same index.
      const std::string name = lastPathComponent(listing[index].path);
      EXPECT_EQ(summaries[index].sessionID, "s-" + name.substr(0, name.find('.'))) << "in listing order";
    }
  }
  EXPECT_TRUE(onCaller);
}

// The progress callback serves as a hook here: its first call comes when the files are listed but
// none has been handled, and with two files it is the only one.
TEST_F(SessionStoreHome, ATranscriptCutShortOrLostDuringARefreshDoesNoHarm) {
  const std::string lines = claudeTranscript("s-a", "first") + claudeTranscript("s-a", "second");
  write(claudeFile("a.jsonl"), lines, at(march1));
  write(claudeFile("b.jsonl"), claudeTranscript("s-b"), at(march1));
  SessionStore sessions = store();
  // After the listing, before any file is read.
  const std::vector<TranscriptSummary> summaries = sessions.refresh([&](std::int64_t, std::int64_t) {
    ::truncate(claudeFile("a.jsonl").c_str(), static_cast<off_t>(lines.size() / 3));
    fs::remove(claudeFile("b.jsonl"));
  });
  // The removed file yields no summary and no error, while the shortened one still gives its
  // session.
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].sessionID, "s-a");
  // The cached size is the listed one, so the next refresh reads the file again.
  sessions.refresh();
  // One parse of a.jsonl in each refresh. The lost b.jsonl isn't counted, and the cut file is read
  // again because its size no longer matches the cached one.
  EXPECT_EQ(sessions.transcriptsParsed(), 2);
  EXPECT_EQ(sessions.cachedEntries().at(claudeFile("a.jsonl")).size, static_cast<std::int64_t>(lines.size() / 3));
}

// The last activity is the later of the newest line and the file's date. Lines of 10:00 in a file
// dated noon give noon; lines of 13:00 give 13:00, which is march1 + 3600.
TEST_F(SessionStoreHome, RefreshedSummariesAreActiveAtLeastUntilTheFileWasWritten) {
  write(claudeFile("older.jsonl"), claudeTranscript("s-a", "Done.", "2026-03-01T10:00:00.000Z"), at(march1));
  write(claudeFile("newer.jsonl"), claudeTranscript("s-b", "Done.", "2026-03-01T13:00:00.000Z"), at(march1));
  // One store refreshes and another reads the entries, so the raised dates have to be in the cache
  // file too.
  store().refresh();
  const auto entries = store().cachedEntries();
  EXPECT_EQ(entries.at(claudeFile("older.jsonl")).summary.lastActivity, at(march1));
  EXPECT_EQ(entries.at(claudeFile("newer.jsonl")).summary.lastActivity, at(march1 + 3600));
}

TEST_F(SessionStoreHome, SearchFindsTheNewestMatchingTranscriptsUpToTheLimit) {
  for (int index = 0; index < 100; ++index) {
    write(claudeFile(std::to_string(index) + ".jsonl"),
          claudeTranscript("s-" + std::to_string(index), "Done.", "2026-03-01T10:00:00.000Z", "the flaky test again"),
          at(march1 + index));
  }
  // The newest file of all doesn't contain the word. It must be passed over without using up one
  // of the sixty places.
  write(claudeFile("other.jsonl"), claudeTranscript("s-other"), at(march1 + 1000));
  SessionStore sessions = store();
  // The query is written with a capital and the prompts without, so this also checks that case is
  // ignored. The callback asks whether to stop, and here it never does.
  const std::vector<SessionStore::SearchResult> results = sessions.search("Flaky", 60, [] { return false; });
  ASSERT_EQ(results.size(), 60u);
  for (std::size_t index = 0; index < results.size(); ++index) {
    // Newest first: index 0 is file 99 and index 59 is file 40.
    EXPECT_EQ(results[index].path, claudeFile(std::to_string(99 - index) + ".jsonl"));
  }
  EXPECT_EQ(results[0].sessionID, "s-99");
  EXPECT_EQ(results[0].cwd, "/home/ana/app");
  ASSERT_EQ(results[0].matches.size(), 1u);
  EXPECT_EQ(results[0].matches[0].role, "user");

  int asked = 0;
  // Stops the search the first time it is asked and counts the questions, which shows whether the
  // search got as far as looking at files.
  auto stopNow = [&] {
    ++asked;
    return true;
  };
  EXPECT_TRUE(sessions.search("flaky", 60, stopNow).empty());
  EXPECT_EQ(asked, 1);
  asked = 0;
  // Spaces and line feeds around the query are dropped before its length is checked, which leaves
  // the single letter f.
  EXPECT_TRUE(sessions.search(" f\n ", 60, stopNow).empty());
  EXPECT_EQ(asked, 0) << "a one-character query lists nothing";
  EXPECT_EQ(sessions.search(" fl\n", 5, {}).size(), 5u) << "two characters are searched";
}

TEST_F(SessionStoreHome, SearchDatesAResultByItsCachedSummaryOrItsFile) {
  // The file's date, 11:58:20, is later than its lines of 10:00, so the refresh caches 11:58:20 as
  // the last activity.
  write(claudeFile("cached.jsonl"), claudeTranscript("old-id", "Done.", "2026-03-01T10:00:00.000Z", "flaky"),
        at(march1 - 100));
  SessionStore sessions = store();
  sessions.refresh();
  // Not cached, and no line holds a date.
  write(claudeFile("undated.jsonl"), transcript::userLine("where is the flaky test", "") + "\n", at(march1, 5));
  // The cached summary counts, whatever the file holds now.
  write(claudeFile("cached.jsonl"), claudeTranscript("new-id", "Done.", "2026-03-01T10:00:00.000Z", "flaky"),
        at(march1 - 50));
  const std::vector<SessionStore::SearchResult> results = sessions.search("flaky", 60);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].path, claudeFile("undated.jsonl"));
  EXPECT_EQ(results[0].sessionID, "s-1");
  // With no date in its lines, the result takes the file's own, down to the nanosecond.
  EXPECT_EQ(results[0].lastActivity, at(march1, 5));
  EXPECT_EQ(results[1].sessionID, "old-id");
  // This is the cached 11:58:20. The rewritten file is dated 11:59:10, which would show here if
  // the search had dated the result by the file.
  EXPECT_EQ(results[1].lastActivity, at(march1 - 100));
  EXPECT_EQ(sessions.transcriptsParsed(), 1) << "a search parses outside the refresh count and caches nothing";
  EXPECT_EQ(sessions.cachedEntries().size(), 1u);
}

TEST(SessionStoreCommands, ResumeCommandsQuoteWhatComesFromATranscript) {
  struct Case {
    const char* tool;
    std::optional<std::string> session;
    std::optional<std::string> folder;
    std::optional<std::string> expected;
  };
  // A session id that is missing or refused gives no command at all, while a folder that is
  // missing or not absolute only loses the "cd" part. A folder with a space, tab or apostrophe is
  // put in single quotes, and an apostrophe inside closes the quotes, is escaped and opens them
  // again. Any tool other than codex in these cases gets the claude form.
  const Case cases[] = {
      {"codex", "019a2b", "/Users/ana/app", "cd /Users/ana/app && codex resume 019a2b"},
      {"claude-code", "019a2b", "/Users/ana/my app", "cd '/Users/ana/my app' && claude --resume 019a2b"},
      {"claude-code", "019a2b", "/Users/ana/it's", "cd '/Users/ana/it'\\''s' && claude --resume 019a2b"},
      {"codex", "019a2b", std::nullopt, "codex resume 019a2b"},
      {"claude-code", std::nullopt, "/Users/ana/app", std::nullopt},
      {"cursor", "5f0c-a1", std::nullopt, "claude --resume 5f0c-a1"},
      {"claude-code", "x; rm -rf ~", "/tmp", std::nullopt},
      {"claude-code", "$(id)", std::nullopt, std::nullopt},
      // Only an id of the tools' own shape: an option-shaped one, quoted or
      // not, would be read as an option.
      {"claude-code", "--dangerously-skip-permissions", "/tmp", std::nullopt},
      {"claude-code", "'--dangerously-skip-permissions'", std::nullopt, std::nullopt},
      {"claude-code", "\"--dangerously-skip-permissions\"", std::nullopt, std::nullopt},
      {"codex", "-c", std::nullopt, std::nullopt},
      {"codex", " --yolo", std::nullopt, std::nullopt},
      {"claude-code", "", std::nullopt, std::nullopt},
      {"claude-code", "019a2b\n--yolo", std::nullopt, std::nullopt},
      {"claude-code", "日本", std::nullopt, std::nullopt},
      {"claude-code", std::string(129, 'a'), std::nullopt, std::nullopt},
      {"claude-code", "3F2504E0-4F89-41D3-9A0C-0305E82C3301", std::nullopt,
       "claude --resume 3F2504E0-4F89-41D3-9A0C-0305E82C3301"},
      {"codex", "rollout_2025-01-01_abc", std::nullopt, "codex resume rollout_2025-01-01_abc"},
      {"claude-code", "019a2b", "app", "claude --resume 019a2b"},
      {"claude-code", "019a2b", "", "claude --resume 019a2b"},
      {"claude-code", "019a2b", "~/app", "claude --resume 019a2b"},
      {"claude-code", "019a2b", "/Users/ana/Ünïcödé_2.0-~x", "cd /Users/ana/Ünïcödé_2.0-~x && claude --resume 019a2b"},
      {"claude-code", "019a2b", "/home/ana/a\tb", "cd '/home/ana/a\tb' && claude --resume 019a2b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.session.value_or("-") + " " + c.folder.value_or("-"));
    EXPECT_EQ(SessionStore::resumeCommand(c.tool, c.session, c.folder), c.expected);
  }
}

TEST(SessionStoreCommands, SkillUseAndRowsAddUpAcrossSummaries) {
  // Noon two days later, so that the newer and the older date can be told apart in the sums.
  const Date march3 = at(march1 + 2 * 86400);
  TranscriptSummary first;
  first.skills["review"] = SkillUse{2, march3};
  first.skills["plan"] = SkillUse{1, std::nullopt};
  first.rows = {UsageRow{"2026-03-01", "claude-code", "m", "/p", 1, 0, 0, 0, 0, 1}};
  TranscriptSummary second;
  second.skills["review"] = SkillUse{1, std::nullopt};
  second.skills["plan"] = SkillUse{4, at(march1)};
  second.rows = {UsageRow{"2026-03-02", "codex", "n", "/q", 2, 0, 0, 0, 0, 1},
                 UsageRow{"2026-03-03", "codex", "n", "/q", 3, 0, 0, 0, 0, 1}};
  // Counts are added and the latest known date is kept: review has 2 + 1 = 3 uses and plan 1 + 4 =
  // 5. A use without a date doesn't erase one that has it, whichever summary comes first.
  const TextMap<SkillUse> skills = SessionStore::skillUsage({first, second});
  EXPECT_EQ(skills, (TextMap<SkillUse>{{"plan", SkillUse{5, at(march1)}}, {"review", SkillUse{3, march3}}}));
  std::vector<std::int64_t> inputs;
  // The three rows have inputs 1, 2 and 3, so the list shows that rows follow the order of the
  // summaries and that none is merged or lost.
  for (const UsageRow& row : SessionStore::usageRows({first, second})) inputs.push_back(row.input);
  EXPECT_EQ(inputs, (std::vector<std::int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace lanternwick
