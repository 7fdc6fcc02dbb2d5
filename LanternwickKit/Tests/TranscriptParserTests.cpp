/*
 * Checks how the transcripts of two agents, Claude Code and Codex, become usage rows, skill counts
 * and session details, along with the steps beneath: finding lines, reading dates, day keys and
 * message keys. The parser tests write transcript lines with helpers, join them into a file's
 * bytes, pass these to a parser with a calendar and a fixed clock, and compare the summary with
 * rows written by hand. Tables of cases run in a loop, with SCOPED_TRACE telling which case
 * failed. Later tests read the same bytes from disk in pieces and take a summary through its
 * stored JSON and back.
 */
#include "LanternwickKit/Platform/RandomUUID.hpp"
#include "LanternwickKit/Sessions/TranscriptLines.hpp"
#include "LanternwickKit/Sessions/TranscriptParser.hpp"
#include "LanternwickKit/Sessions/TranscriptSearch.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TranscriptWriter.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace lanternwick {
namespace {

namespace tp = TranscriptParser;
using transcript::Assistant;
using transcript::Usage;
using namespace std::chrono_literals;

// Tests that pass this calendar count in UTC days, so an expected day can be read straight off a
// timestamp ending in Z.
const DayCalendar utc("UTC");
// The parsers take the current time as a function. This one gives the same instant on each call,
// so a message that has to be dated by today lands on 2026-05-17 whenever the tests run.
const Date fixedNow = Date(std::chrono::sys_days(std::chrono::year(2026) / 5 / 17));
Date clock() { return fixedNow; }

// A mistyped literal fails the test here and shows its text. The default date returned then only
// lets the test run on without reading an empty optional.
Date at(const char* text) {
  std::optional<Date> date = parseISODate(text);
  EXPECT_TRUE(date) << text;
  return date.value_or(Date{});
}

// Ends each line with a line feed. With finalLineFeed false just the last one is taken off, which
// gives the bytes of a file whose last line is not yet closed; the empty check keeps pop_back away
// from an empty string.
std::string joined(const std::vector<std::string>& lines, bool finalLineFeed = true) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (!finalLineFeed && !text.empty()) text.pop_back();
  return text;
}

// The parameters are not in the order of UsageRow's fields. Those with defaults have to come last,
// so messages stands before the cache counts here, while the braces below put tool second and
// messages at the end. The counts share one type, so swapping two of them would still compile.
UsageRow row(std::string day, std::string model, std::string project, std::int64_t input, std::int64_t output,
             std::int64_t messages, std::int64_t cacheRead = 0, std::int64_t cacheWrite = 0,
             std::int64_t cacheWriteLong = 0, std::string tool = "claude-code") {
  return UsageRow{std::move(day), std::move(tool), std::move(model), std::move(project), input,
                  output,         cacheRead,       cacheWrite,       cacheWriteLong,     messages};
}

TEST(TranscriptLines, FindsEachLineHoldingANeedleOnceInFileOrder) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> needles;
    std::vector<std::string> expected;
  };
  // The result follows the file, not the list of needles: y is asked for before x, yet the line
  // holding both comes first, and once. A match has to lie within one line, so bc is not found
  // across ab and cd, and a needle that itself holds a line feed finds nothing. Lines come back
  // without their line feed.
  const Case cases[] = {
      {"needle twice on one line", "a x x\nb\nc x\n", {"x"}, {"a x x", "c x"}},
      {"two needles on one line", "a x y\nb y\nc\n", {"y", "x"}, {"a x y", "b y"}},
      {"last line without a line feed", "a\nb x", {"x"}, {"b x"}},
      {"never across a line feed", "ab\ncd\n", {"bc", "b\nc"}, {}},
      {"first line and empty lines", "x\n\n\nx", {"x"}, {"x", "x"}},
      {"empty needles dropped", "a\n", {"", ""}, {}},
      {"empty input", "", {"x"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TranscriptLines::linesContaining(c.bytes, c.needles), c.expected);
  }
  EXPECT_EQ(TranscriptLines::firstLineContaining("a\nb x\nc x", "x"), "b x");
  // No match is an absent value, not an empty line. An empty needle, which would fit anywhere,
  // counts as no match too.
  EXPECT_EQ(TranscriptLines::firstLineContaining("x", "xy"), std::nullopt);
  EXPECT_EQ(TranscriptLines::firstLineContaining("abc", ""), std::nullopt);
}

TEST(TranscriptDates, ReadsISO8601WithAZone) {
  const Date base = Date(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)) + 12h + 30min + 5s;
  struct Case {
    const char* text;
    std::optional<Date> expected;
  };
  // The offset is taken off the written time: 13:30:05 at +0100 and 07:00:05 at -05:30 are both
  // 12:30:05 in UTC. The zone may be written with or without its colon but has to be there. A dot
  // needs digits after it, the day has to exist in the calendar, and nothing may follow the zone.
  const Case cases[] = {
      {"2026-03-01T12:30:05Z", base},
      {"2026-03-01T12:30:05.250Z", base + 250ms},
      {"2026-03-01T12:30:05.123456789Z", base + 123456789ns},
      {"2026-03-01T13:30:05+0100", base},
      {"2026-03-01T07:00:05-05:30", base},
      {"2026-03-01 12:30:05Z", std::nullopt},
      {"2026-03-01T12:30:05", std::nullopt},
      {"2026-03-01T12:30:05.Z", std::nullopt},
      {"2026-02-30T12:30:05Z", std::nullopt},
      {"2026-03-01T24:00:00Z", std::nullopt},
      {"2026-03-01T12:30:05Zjunk", std::nullopt},
      {"", std::nullopt},
      // Past what the clock's nanoseconds hold: no date rather than an overflow.
      {"4052-03-01T12:30:05Z", std::nullopt},
      {"1600-03-01T12:30:05Z", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseISODate(c.text), c.expected);
  }
}

TEST(TranscriptDates, CountsAddUpToTheLargestAndStayThere) {
  // The input starts 5 below the largest 64-bit value, so adding 10 would pass it by 5. The sum
  // has to stop at the largest value, as signed overflow is undefined in C++. Each count is held
  // on its own, so the output still adds up to 3.
  UsageRow total = row("2026-03-01", "m", "/p", std::numeric_limits<std::int64_t>::max() - 5, 1, 1);
  total.add(row("2026-03-01", "m", "/p", 10, 2, 1));
  EXPECT_EQ(total.input, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(total.output, 3);
}

TEST(TranscriptDates, DayKeysFollowTheCalendarsZone) {
  const DayCalendar berlin("Europe/Berlin");
  struct Case {
    const char* instant;
    const char* inUTC;
    const char* inBerlin;
  };
  // In winter 23:30 UTC is 00:30 of the next day in Berlin. In summer 22:30 crosses midnight
  // there, while 21:30 is 23:30 and does not. The last case falls exactly on midnight, which
  // belongs to the new day and here to the new year.
  const Case cases[] = {
      {"2026-01-31T23:30:00Z", "2026-01-31", "2026-02-01"},  // winter, one hour ahead
      {"2026-06-30T22:30:00Z", "2026-06-30", "2026-07-01"},  // summer, two hours ahead
      {"2026-06-30T21:30:00Z", "2026-06-30", "2026-06-30"},
      {"2026-12-31T23:00:00Z", "2026-12-31", "2027-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instant);
    EXPECT_EQ(UsageRow::dayKey(at(c.instant), utc), c.inUTC);
    EXPECT_EQ(UsageRow::dayKey(at(c.instant), berlin), c.inBerlin);
  }
  EXPECT_EQ(berlin.zoneID(), "Europe/Berlin");
  // An unknown zone name is no error: a day is still worked out, here the same as in UTC. A zone
  // half an hour or more ahead would give 2026-02-01.
  EXPECT_EQ(DayCalendar("No/Such_Zone").day(at("2026-01-31T23:30:00Z")).key, "2026-01-31");
}

TEST(ClaudeCodeTranscripts, CountsEachMessageOnceFromItsFinalLine) {
  struct Case {
    const char* name;
    std::vector<Assistant> lines;
    std::vector<UsageRow> expected;
  };
  // The input is 100 on each line while the output differs, so a failing row tells what went
  // wrong: the input shows how many messages were counted, the output which line of a message was
  // taken. Model and folder are left to the defaults of Assistant.
  auto part = [](std::optional<std::string> id, std::optional<std::string> request, std::int64_t output,
                 std::optional<std::string> stop = std::nullopt, std::string timestamp = "2026-03-01T10:00:00Z") {
    Assistant a;
    a.id = std::move(id);
    a.requestId = std::move(request);
    a.usage = Usage{.input = 100, .output = output};
    a.stopReason = std::move(stop);
    a.timestamp = std::move(timestamp);
    return a;
  };
  // Lines with the same ids are one message, and a single line supplies its usage: the first with
  // a stop reason, or the last if none has one. Of the outputs 3, 70 with tool_use and 90, the 70
  // counts. By request id, r1 gives 8 and r2 gives 5, so 13 over two messages. Without ids there
  // is nothing to join lines by, and 3 and 4 both count.
  const Case cases[] = {
      {"three lines of one message, the last with a stop reason",
       {part("m1", "r1", 3), part("m1", "r1", 3), part("m1", "r1", 250, "end_turn")},
       {row("2026-03-01", "claude-sonnet-4", "/home/ana/app", 100, 250, 1)}},
      {"no stop reason: the last line counts",
       {part("m1", "r1", 3), part("m1", "r1", 40)},
       {row("2026-03-01", "claude-sonnet-4", "/home/ana/app", 100, 40, 1)}},
      {"the first line with a stop reason wins",
       {part("m1", "r1", 3), part("m1", "r1", 70, "tool_use"), part("m1", "r1", 90)},
       {row("2026-03-01", "claude-sonnet-4", "/home/ana/app", 100, 70, 1)}},
      {"by request id without a message id",
       {part(std::nullopt, "r1", 3), part(std::nullopt, "r1", 8, "end_turn"), part(std::nullopt, "r2", 5)},
       {row("2026-03-01", "claude-sonnet-4", "/home/ana/app", 200, 13, 2)}},
      {"without either id every line counts",
       {part(std::nullopt, std::nullopt, 3), part(std::nullopt, std::nullopt, 4)},
       {row("2026-03-01", "claude-sonnet-4", "/home/ana/app", 200, 7, 2)}},
      {"day comes from the counted line",
       {part("m1", std::nullopt, 3, std::nullopt, "2026-03-01T23:59:59Z"),
        part("m1", std::nullopt, 9, "end_turn", "2026-03-02T00:00:01Z")},
       {row("2026-03-02", "claude-sonnet-4", "/home/ana/app", 100, 9, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (const Assistant& a : c.lines) lines.push_back(transcript::line(a));
    TranscriptSummary summary = tp::parseClaudeCode(joined(lines), utc, clock);
    EXPECT_EQ(summary.rows, c.expected);
  }
}

// A tool call's content holds objects with ids of their own (the call's, a
// to-do list's items); the message is still told by its own message id and
// request id, and one message id under two requests is two requests.
TEST(ClaudeCodeTranscripts, CountsEachRequestByItsMessageAndRequestIDs) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> ids;  // message id, request id per line
    std::int64_t messages;
  };
  const Case cases[] = {
      {"three tool calls, each its own request", {{"msg_A", "req_A"}, {"msg_B", "req_B"}, {"msg_C", "req_C"}}, 3},
      {"one request written over three lines", {{"msg_A", "req_A"}, {"msg_A", "req_A"}, {"msg_A", "req_A"}}, 1},
      {"one message id under two requests", {{"msg_A", "req_A"}, {"msg_A", "req_B"}}, 2},
  };
  const std::string todo =
      R"({"type":"tool_use","id":"toolu_01","name":"TodoWrite","input":{"todos":[{"content":"fix","status":"pending",)"
      R"("activeForm":"Fixing","id":"1"},{"content":"test","status":"pending","activeForm":"Testing","id":"2"}]}})";
  // The id inside this edit is the same text as a real message id. A parser that picked up nested
  // ids could put the lines of msg_B and msg_C under msg_A.
  const std::string edit =
      R"({"type":"tool_use","id":"toolu_02","name":"MultiEdit","input":{"file_path":"/w/a.ts","edits":[{"id":"msg_A",)"
      R"("old_string":"a","new_string":"b"}]}})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (const auto& [id, request] : c.ids) {
      Assistant a{.id = id,
                  .requestId = request,
                  .stopReason = "tool_use",
                  .usage = Usage{.input = 10, .output = 5},
                  .blocks = {todo, edit}};
      lines.push_back(transcript::line(a));
    }
    TranscriptSummary summary = tp::parseClaudeCode(joined(lines), utc, clock);
    // Each request adds its 10 input and 5 output tokens once, so three requests make one row of
    // 30, 15 and 3. The summary also keeps one entry in messageUses for each message counted.
    EXPECT_EQ(summary.rows, std::vector<UsageRow>({row("2026-03-01", "claude-sonnet-4", "/home/ana/app",
                                                       10 * c.messages, 5 * c.messages, c.messages)}));
    EXPECT_EQ(summary.messageUses.size(), static_cast<std::size_t>(c.messages));
  }
  // The key has to tell a missing id from an empty one and keep the border between the two ids: ab
  // with c and a with bc are the same text when simply run together. With neither id there is no
  // key at all.
  EXPECT_NE(messageKey("msg_A", "req_A"), messageKey("msg_A", "req_B"));
  EXPECT_NE(messageKey("msg_A", std::nullopt), messageKey("msg_A", ""));
  EXPECT_NE(messageKey("ab", "c"), messageKey("a", "bc"));
  EXPECT_EQ(messageKey(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(messageKey("msg_A", "req_A"), std::optional<std::uint64_t>(0x983573e0d590c069ULL))
      << "keys are kept in the cache file: the same ids give the same key in every build";
}

TEST(ClaudeCodeTranscripts, SyntheticAndUnknownModels) {
  // The synthetic line comes first under m1. The later line with the same id has an ordinary model
  // and a stop reason, yet does not bring the message back, so m1 adds no row. The other two merge
  // under one model: two messages of 10 input and 20 output tokens make 20 and 40.
  Assistant synthetic{.id = "m1", .model = "<synthetic>"};
  Assistant sameKeyLater{.id = "m1", .stopReason = "end_turn"};
  Assistant unnamed{.id = "m2", .model = std::nullopt};
  Assistant emptyName{.id = "m3", .model = ""};
  TranscriptSummary summary = tp::parseClaudeCode(joined({transcript::line(synthetic), transcript::line(sameKeyLater),
                                                          transcript::line(unnamed), transcript::line(emptyName)}),
                                                  utc, clock);
  EXPECT_EQ(summary.rows, std::vector<UsageRow>({row("2026-03-01", "unknown", "/home/ana/app", 20, 40, 2)}))
      << "an empty model name counts as unknown, as a missing one does";
}

// A reply line without its own working folder is counted under the session's,
// whose text must still be there when the row is made. The folder is longer
// than a short string's inline buffer, so a copy that went away is noticed.
TEST(ClaudeCodeTranscripts, LineWithoutFolderCountsUnderTheSessionFolder) {
  const std::string folder = "/home/ana/projects/a-folder-name-longer-than-sixteen-bytes";
  Assistant first{.id = "m1", .cwd = folder};
  Assistant noFolder{.id = "m2", .cwd = std::nullopt};
  TranscriptSummary summary =
      tp::parseClaudeCode(joined({transcript::line(first), transcript::line(noFolder)}), utc, clock);
  EXPECT_EQ(summary.cwd, folder);
  // Both replies have to land in this one row of two messages. If the second got a missing or
  // damaged folder text, the rows would not match.
  EXPECT_EQ(summary.rows, std::vector<UsageRow>({row("2026-03-01", "claude-sonnet-4", folder, 20, 40, 2)}));
}

TEST(ClaudeCodeTranscripts, SplitsCacheWritesByLifetime) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::int64_t, std::int64_t>> breakdown;
    std::int64_t cacheWrite;
    std::int64_t cacheWriteLong;
  };
  // The pair splits the 300 tokens written to the cache: first the ordinary writes, then the
  // long-lived ones. A breakdown of zeros is treated like a missing one, so the whole total goes
  // to cacheWrite; taking the zeros as they stand would lose 300 tokens.
  const Case cases[] = {
      {"broken down", std::pair<std::int64_t, std::int64_t>{200, 100}, 200, 100},
      {"breakdown of zeros", std::pair<std::int64_t, std::int64_t>{0, 0}, 300, 0},
      {"no breakdown", std::nullopt, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Assistant a{.usage =
                    Usage{.input = 1, .output = 2, .cacheRead = 7, .cacheCreation = 300, .breakdown = c.breakdown}};
    TranscriptSummary summary = tp::parseClaudeCode(transcript::line(a), utc, clock);
    ASSERT_EQ(summary.rows.size(), 1u);
    EXPECT_EQ(summary.rows[0].cacheRead, 7);
    EXPECT_EQ(summary.rows[0].cacheWrite, c.cacheWrite);
    EXPECT_EQ(summary.rows[0].cacheWriteLong, c.cacheWriteLong);
  }
}

TEST(ClaudeCodeTranscripts, CountsSkillsAndDatesFromCandidateLines) {
  // A skill named twice in one message counts as two uses, and the empty name is not counted. With
  // one more pdf in m3 that makes 3, last used on 2 March.
  Assistant first{.id = "m1", .timestamp = "2026-03-01T10:00:00Z", .skills = {"pdf", "pdf", ""}};
  // A skill invocation whose message has no usage: no row, but its time counts.
  Assistant noUsage{.id = "m2", .timestamp = "2026-03-04T08:00:00Z", .usage = std::nullopt, .skills = {"Review"}};
  // This reply stands after m2 in the file but is dated two days before it. The last activity has
  // to be the latest time, not the time of the last reply.
  Assistant later{.id = "m3", .timestamp = "2026-03-02T10:00:00Z", .skills = {"pdf"}};
  const std::string text =
      joined({transcript::userLine("hello", "2026-02-01T00:00:00Z"), transcript::line(first), transcript::line(noUsage),
              transcript::line(later), transcript::userLine("bye", "2026-06-01T00:00:00Z")});
  TranscriptSummary summary = tp::parseClaudeCode(text, utc, clock);
  EXPECT_EQ(summary.sessionID, "s-1");
  EXPECT_EQ(summary.cwd, "/home/ana/app");
  EXPECT_EQ(summary.started, at("2026-02-01T00:00:00Z"));       // the session line
  EXPECT_EQ(summary.lastActivity, at("2026-03-04T08:00:00Z"));  // a plain prompt never moves it
  // The size is checked before the lookups below, since operator[] on a map adds an entry for a
  // name that is not there.
  ASSERT_EQ(summary.skills.size(), 2u);
  EXPECT_EQ(summary.skills["pdf"], (SkillUse{3, at("2026-03-02T10:00:00Z")}));
  EXPECT_EQ(summary.skills["Review"], (SkillUse{1, at("2026-03-04T08:00:00Z")}));
  // The replies m1 and m3 fall on different days and make a row each.
  EXPECT_EQ(summary.rows.size(), 2u);
}

TEST(ClaudeCodeTranscripts, SessionLineWithSpacesIsNotFound) {
  Assistant a{.timestamp = "2026-03-05T10:00:00Z", .cwd = "/home/ana/other", .sessionId = "s-9"};
  // This is valid JSON, but the space after the cwd key keeps it from being taken as the session
  // line. The id, the folder and the start then come from the reply after it, and the time in
  // January is not used.
  const std::string spaced =
      R"({"type":"user","cwd": "/home/ana/spaced","sessionId":"s-0","timestamp":"2026-01-01T00:00:00Z"})";
  TranscriptSummary summary = tp::parseClaudeCode(joined({spaced, transcript::line(a)}), utc, clock);
  EXPECT_EQ(summary.sessionID, "s-9");
  EXPECT_EQ(summary.cwd, "/home/ana/other");
  EXPECT_EQ(summary.started, at("2026-03-05T10:00:00Z"));
}

TEST(ClaudeCodeTranscripts, DatesAMessageWithoutTimestampByStartOrToday) {
  // The day of an undated message falls back in two steps, first to the session's start and then
  // to the clock. Alone in its file the message has no start to take and gets the clock's day; in
  // the second text the prompt of 2 April supplies one.
  Assistant undated{.timestamp = std::nullopt};
  TranscriptSummary today = tp::parseClaudeCode(transcript::line(undated), utc, clock);
  ASSERT_EQ(today.rows.size(), 1u);
  EXPECT_EQ(today.rows[0].day, "2026-05-17");

  TranscriptSummary byStart = tp::parseClaudeCode(
      joined({transcript::userLine("hi", "2026-04-02T08:00:00Z"), transcript::line(undated)}), utc, clock);
  ASSERT_EQ(byStart.rows.size(), 1u);
  EXPECT_EQ(byStart.rows[0].day, "2026-04-02");
}

TEST(ClaudeCodeTranscripts, SkipsDamagedLinesAndReadsALastLineWithoutLineFeed) {
  Assistant a{.id = "m1"};
  Assistant b{.id = "m2", .timestamp = "2026-03-01T11:00:00Z"};
  std::string damaged = transcript::line(b);
  damaged.resize(damaged.size() / 2);  // the agent is still writing it
  // The half line is not complete JSON, so it is skipped and only m1 counts, with its 10 and 20
  // tokens. Written out in full below, m2 adds the same again, even with no line feed at the end
  // of the file.
  const std::string bytes = joined({transcript::line(a), damaged});
  EXPECT_EQ(tp::parseClaudeCode(bytes, utc, clock).rows,
            std::vector<UsageRow>({row("2026-03-01", "claude-sonnet-4", "/home/ana/app", 10, 20, 1)}));
  const std::string complete = joined({transcript::line(a), transcript::line(b)}, false);
  EXPECT_EQ(tp::parseClaudeCode(complete, utc, clock).rows,
            std::vector<UsageRow>({row("2026-03-01", "claude-sonnet-4", "/home/ana/app", 20, 40, 2)}));
  // This line holds the usage key, followed by 5000 arrays one inside the other. It must neither
  // crash the parser nor spoil the line after it; a parser that calls itself for each level could
  // run out of stack on such input.
  const std::string deep = R"({"usage":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_EQ(tp::parseClaudeCode(joined({deep, transcript::line(a)}), utc, clock).rows.size(), 1u);
}

TEST(ClaudeCodeTranscripts, EmptyInput) {
  // Nothing but the tool is set, for both formats: the clock's time must not find its way into an
  // empty summary as a start or a last activity.
  EXPECT_EQ(tp::parseClaudeCode("", utc, clock), TranscriptSummary{.tool = "claude-code"});
  EXPECT_EQ(tp::parseCodex("", utc, clock), TranscriptSummary{.tool = "codex"});
}

TEST(CodexTranscripts, CountsEachTokenEventUnderItsTurnsModel) {
  // The numbers given to codexTokens are running totals of input, cached input and output, so an
  // event counts by its difference from the one before. The first event stands for 1000 input
  // tokens, 100 of them cached, which makes 900 fresh, 100 read from the cache and 50 output. The
  // second adds 30 output tokens.
  const std::string text = joined({
      transcript::codexTurn("gpt-5", "/w/turn", "2026-03-01T23:30:00Z"),
      transcript::codexMeta("c-1", "/w/meta", "2026-03-01T23:29:00Z"),
      transcript::codexTokens(1000, 100, 50, "2026-03-01T23:31:00Z"),
      transcript::codexTurn("gpt-5-codex", "/w/later", "2026-03-02T00:10:00Z"),
      transcript::codexTokens(3000, 3500, 80, "2026-03-02T00:20:00Z"),
      R"({"timestamp":"2026-03-02T00:30:00Z","type":"event_msg","payload":{"type":"token_count","info":null}})",
  });
  TranscriptSummary summary = tp::parseCodex(text, DayCalendar("Europe/Berlin"), clock);
  // The meta line gives the id, the folder and the start, although a turn with its own folder and
  // time stands before it. The final event has no totals and adds no row, yet its time becomes the
  // last activity.
  EXPECT_EQ(summary.sessionID, "c-1");
  EXPECT_EQ(summary.cwd, "/w/meta");
  EXPECT_EQ(summary.started, at("2026-03-01T23:29:00Z"));
  EXPECT_EQ(summary.lastActivity, at("2026-03-02T00:30:00Z"));
  // Both events fall on 2 March in Berlin. The second adds 2000 input tokens
  // of which 3400 were cached: its input counts 0.
  EXPECT_EQ(summary.rows,
            std::vector<UsageRow>({row("2026-03-02", "gpt-5-codex", "/w/meta", 0, 30, 1, 3400, 0, 0, "codex"),
                                   row("2026-03-02", "gpt-5", "/w/meta", 900, 50, 1, 100, 0, 0, "codex")}));
}

// A session that runs past midnight counts each event's tokens on the day of
// the event, in the calendar's zone, under the model of the turn it belongs
// to; totals repeated without change add nothing, and totals that start again
// from zero are all new.
TEST(CodexTranscripts, ASessionAcrossMidnightCountsOnEachDayAndModel) {
  // Cached tokens are taken out of the input. Going from 1000, 200 and 50 to 1500, 400 and 70 adds
  // 500 input tokens, 200 of them cached: 300 fresh, 200 cached, 20 output. At the end 400 after
  // 3000 is a drop, so that event counts whole: 300 fresh, 100 cached, 10 output.
  const std::string text = joined({
      transcript::codexMeta("c-1", "/w/app", "2026-03-01T22:20:00Z"),
      transcript::codexTurn("gpt-5.2-codex", std::nullopt, "2026-03-01T22:25:00Z"),
      transcript::codexTokens(1000, 200, 50, "2026-03-01T22:40:00Z"),  // 23:40 in Berlin
      transcript::codexTokens(1000, 200, 50, "2026-03-01T22:41:00Z"),  // the same totals again
      transcript::codexTokens(1500, 400, 70, "2026-03-01T22:50:00Z"),  // 23:50
      transcript::codexTurn("gpt-5.3-codex", std::nullopt, "2026-03-01T23:05:00Z"),
      transcript::codexTokens(3000, 500, 80, "2026-03-01T23:20:00Z"),  // 00:20 on 2 March
      transcript::codexTokens(400, 100, 10, "2026-03-02T09:00:00Z"),   // started again from zero
  });
  struct Case {
    const char* zone;
    std::vector<UsageRow> expected;
  };
  // In Berlin both gpt-5.3-codex events fall on 2 March and share a row. In UTC the first of them,
  // at 23:20, is still on 1 March, so the model gets a row for each day. Repeated totals do not
  // count as a message either: gpt-5.2-codex has 2, not 3.
  const Case cases[] = {
      {"Europe/Berlin",
       {row("2026-03-01", "gpt-5.2-codex", "/w/app", 800 + 300, 50 + 20, 2, 200 + 200, 0, 0, "codex"),
        row("2026-03-02", "gpt-5.3-codex", "/w/app", 1400 + 300, 10 + 10, 2, 100 + 100, 0, 0, "codex")}},
      {"UTC",
       {row("2026-03-01", "gpt-5.2-codex", "/w/app", 800 + 300, 50 + 20, 2, 200 + 200, 0, 0, "codex"),
        row("2026-03-01", "gpt-5.3-codex", "/w/app", 1400, 10, 1, 100, 0, 0, "codex"),
        row("2026-03-02", "gpt-5.3-codex", "/w/app", 300, 10, 1, 100, 0, 0, "codex")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    TranscriptSummary summary = tp::parseCodex(text, DayCalendar(c.zone), clock);
    EXPECT_EQ(summary.rows, c.expected);
    std::int64_t tokens = 0;
    // Fresh and cached input together give back the input totals, so the sum must equal the last
    // total of each run, 3000 and 400, in either zone. This works because no event here caches
    // more than its new input.
    for (const UsageRow& r : summary.rows) tokens += r.input + r.cacheRead;
    EXPECT_EQ(tokens, 3000 + 400) << "every input token of both runs of totals, once";
  }
}

// Some versions name the model in each token count event and change it
// within a session while the turn's context still names the earlier one: the
// event's own model counts, and the turn's only where the event names none.
TEST(CodexTranscripts, AnEventsOwnModelWinsOverItsTurns) {
  // The totals run on across a change of model: the first gpt-5.3-codex event counts 2000 less
  // 1000, not the whole 2000. An empty model name is treated like none, so the last two events go
  // to the turn's gpt-5.2-codex with 100 input and 10 output tokens each.
  const std::string text = joined({
      transcript::codexMeta("c-1", "/w/app", "2026-03-01T22:00:00Z"),
      transcript::codexTurn("gpt-5.2-codex", std::nullopt, "2026-03-01T22:01:00Z"),
      transcript::codexTokens(1000, 200, 50, "2026-03-01T22:30:00Z", "gpt-5.2-codex"),
      transcript::codexTokens(2000, 400, 150, "2026-03-01T23:30:00Z", "gpt-5.3-codex"),
      transcript::codexTokens(4000, 900, 650, "2026-03-02T00:30:00Z", "gpt-5.3-codex"),
      transcript::codexTokens(4100, 900, 660, "2026-03-02T00:40:00Z"),
      transcript::codexTokens(4200, 900, 670, "2026-03-02T00:50:00Z", ""),
  });
  EXPECT_EQ(
      tp::parseCodex(text, utc, clock).rows,
      std::vector<UsageRow>({row("2026-03-01", "gpt-5.2-codex", "/w/app", 800, 50, 1, 200, 0, 0, "codex"),
                             row("2026-03-01", "gpt-5.3-codex", "/w/app", 800, 100, 1, 200, 0, 0, "codex"),
                             row("2026-03-02", "gpt-5.2-codex", "/w/app", 200, 20, 2, 0, 0, 0, "codex"),
                             row("2026-03-02", "gpt-5.3-codex", "/w/app", 2000 - 500, 500, 1, 500, 0, 0, "codex")}));
}

TEST(CodexTranscripts, AForkedRolloutIsTheSessionItsFileNames) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string fileName;
    std::string session;
    std::string cwd;
  };
  const std::string child = transcript::codexMeta("c-child", "/w/child", "2026-03-01T10:00:00Z");
  const std::string parent = transcript::codexMeta("c-parent", "/w/parent", "2026-03-01T09:00:00Z");
  // The session id at the end of the file name decides between the meta lines, wherever they
  // stand. Going by the first line alone would count the second case under the parent. The first
  // line is the fallback when the name is empty or holds neither id.
  const Case cases[] = {
      {"its own line first, the parent's copied after",
       {child, parent},
       "rollout-2026-03-01T10-00-00-c-child.jsonl",
       "c-child",
       "/w/child"},
      {"the parent's line first", {parent, child}, "rollout-2026-03-01T10-00-00-c-child.jsonl", "c-child", "/w/child"},
      {"a name that names neither: the first line's", {child, parent}, "rollout-other.jsonl", "c-child", "/w/child"},
      {"no name: the first line's", {child, parent}, "", "c-child", "/w/child"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptSummary summary = tp::parseCodex(joined(c.lines), utc, clock, c.fileName);
    EXPECT_EQ(summary.sessionID, c.session);
    EXPECT_EQ(summary.cwd, c.cwd);
  }
}

TEST(CodexTranscripts, WithoutTotalsThereAreNoRows) {
  const std::string text = joined({
      transcript::codexTurn("gpt-5", "/w/turn", "2026-03-01T10:00:00Z"),
      R"({"timestamp":"2026-03-01T10:05:00Z","type":"event_msg","payload":{"type":"token_count","info":null}})",
  });
  TranscriptSummary summary = tp::parseCodex(text, utc, clock);
  EXPECT_TRUE(summary.rows.empty());
  // With no meta line the folder comes from the turn.
  EXPECT_EQ(summary.cwd, "/w/turn");
  EXPECT_EQ(summary.lastActivity, at("2026-03-01T10:05:00Z"));
}

// A transcript of many kinds of lines, long and short, with repeats.
std::string mixedTranscript() {
  std::vector<std::string> lines;
  // Two replies in a row share the message id index / 2, and the odd one has the stop reason, so
  // 300 replies make 150 messages, each counted from its second line. The days go round from 1 to
  // 5 March. The padding adds up to 240 bytes to a prompt and 1200 to a reply, so pieces of a
  // fixed size cut the lines at changing places.
  for (int index = 0; index < 300; ++index) {
    const std::string stamp =
        "2026-03-0" + std::to_string(1 + index % 5) + "T1" + std::to_string(index % 10) + ":00:00Z";
    lines.push_back(
        transcript::userLine("question " + std::to_string(index) + std::string(index % 7 * 40, 'q'), stamp));
    Assistant a{.id = "m" + std::to_string(index / 2),
                .model = index % 11 == 0 ? "claude-opus-4" : "claude-sonnet-4",
                .timestamp = stamp,
                .stopReason = index % 2 ? std::optional<std::string>("end_turn") : std::nullopt,
                .usage = Usage{.input = index, .output = 2 * index, .cacheCreation = index % 3},
                .skills = {}};
    if (index % 13 == 0) a.skills = {"pdf"};
    a.text = "Answer with Error " + std::to_string(index) + std::string(index % 5 * 300, 'a');
    lines.push_back(transcript::line(a));
    if (index % 17 == 0) lines.push_back("{broken");
  }
  // The last line is a reply, as 299 is not a multiple of 17, and it has no line feed. A reader
  // therefore has to hand out what is left when the file ends.
  return joined(lines, false);
}

TEST(TranscriptChunks, ReadingInPiecesGivesTheSameResults) {
  TemporaryFolder folder;
  const std::string claude = mixedTranscript();
  const std::string codex = joined({transcript::codexMeta("c", "/w", "2026-03-01T10:00:00Z"),
                                    transcript::codexMessage("user", {"find the Error"}, "2026-03-01T10:00:01Z"),
                                    transcript::codexTurn("gpt-5", std::nullopt, "2026-03-01T10:00:02Z"),
                                    transcript::codexTokens(10, 2, 3, "2026-03-01T10:00:03Z")});
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // reader opens the file.
  std::ofstream(folder / "claude.jsonl", std::ios::binary) << claude;
  std::ofstream(folder / "codex.jsonl", std::ios::binary) << codex;
  const TranscriptSummary claudeWhole = tp::parseClaudeCode(claude, utc, clock);
  const TranscriptSummary codexWhole = tp::parseCodex(codex, utc, clock);
  // Each of the 300 replies holds Error once, so the limit of 1000 cuts nothing off.
  const std::vector<TranscriptSearch::Match> matchesWhole =
      TranscriptSearch::matches(claude, "claude-code", "error", 1000);
  // Two empty results would be equal at any chunk size, so the reference results must first be
  // shown to hold something.
  ASSERT_GT(claudeWhole.rows.size(), 3u);
  ASSERT_EQ(codexWhole.rows.size(), 1u);
  ASSERT_GT(matchesWhole.size(), 100u);
  // With chunks of one byte a line is spread over many reads, and the other sizes move the cuts
  // elsewhere. A line has to be put together again before it is parsed or searched, so the results
  // may not depend on the size.
  for (std::size_t chunk : {1, 7, 100, 1000, 4096, 1 << 20}) {
    SCOPED_TRACE(chunk);
    std::expected<TranscriptReader, FileError> reader = TranscriptReader::open(folder / "claude.jsonl", chunk);
    ASSERT_TRUE(reader);
    EXPECT_EQ(tp::parseClaudeCode(*reader, utc, clock), claudeWhole);
    // Parsing has read the file to its end, so the reader has to go back to the start before the
    // search.
    reader->rewind();
    EXPECT_EQ(TranscriptSearch::matches(*reader, "claude-code", "error", 1000), matchesWhole);
    std::expected<TranscriptReader, FileError> codexReader = TranscriptReader::open(folder / "codex.jsonl", chunk);
    ASSERT_TRUE(codexReader);
    EXPECT_EQ(tp::parseCodex(*codexReader, utc, clock), codexWhole);
  }
  // A missing file and a folder are both refused when opened, with an error instead of an empty
  // transcript.
  EXPECT_FALSE(TranscriptReader::open(folder / "missing.jsonl"));
  EXPECT_FALSE(TranscriptReader::open(folder.path()));
}

TEST(TranscriptSummaries, StoredFormRoundTripsAndNamesWhatIsMissing) {
  TranscriptSummary summary{.tool = "claude-code",
                            .sessionID = "s-1",
                            .started = at("2026-03-01T10:00:00.500Z"),
                            .rows = {row("2026-03-01", "claude-sonnet-4", "/w", 1, 2, 3, 4, 5, 6)}};
  summary.skills["pdf"] = SkillUse{2, at("2026-03-01T11:00:00Z")};
  summary.skills["lint"] = SkillUse{1, std::nullopt};
  summary.messageUses.add(MessageUse{0x0102030405060708ULL, 0, true, 10, 20, 0, 0, 0});
  // The top bit of this key is set and one of the numbers is negative; both must come back
  // unchanged from the packed form.
  summary.messageUses.add(MessageUse{0xfedcba9876543210ULL, 0, false, 1, 300, -2, 0, 7});
  const Value stored = encodeJSON(summary);
  // This text pins the stored form. Keys are in sorted order, and dates are seconds since the
  // start of 2001 in UTC, so 11:00 is 3600 more than 10:00 and the half second stays as .5. A
  // value that is not set, such as the folder or the last use of lint, leaves its key out.
  EXPECT_EQ(
      stored.jsonText(),
      R"({"messageUses":"CAcGBQQDAgEBFCgAAAAQMlR2mLrc/gAC2AQDAA4=","rows":[{"cacheRead":4,"cacheWrite":5,"cacheWriteLong":6,"day":"2026-03-01","input":1,"messages":3,)"
      R"("model":"claude-sonnet-4","output":2,"project":"/w","tool":"claude-code"}],"sessionID":"s-1",)"
      R"("skills":{"lint":{"count":1},"pdf":{"count":2,"lastUsed":794055600}},"started":794052000.5,)"
      R"("tool":"claude-code"})");
  std::expected<TranscriptSummary, DecodingError> decoded = decodeJSON<TranscriptSummary>(Node{stored, {}});
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(*decoded, summary);

  // The text parses as JSON, so the refusal comes from decoding. Its message has to lead to the
  // spot: the row by its index, then the missing key.
  std::expected<Node, ParseError> damaged =
      JSONParser{}.parse(R"({"tool":"codex","rows":[{"day":"2026-03-01"}],"skills":{}})");
  ASSERT_TRUE(damaged);
  std::expected<TranscriptSummary, DecodingError> refused = decodeJSON<TranscriptSummary>(*damaged);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "rows[0].tool: missing required key");

  // Packed messages cut short, or not Base64, spoil the summary.
  for (const char* messages : {R"("CAcGBQQDAgEBFCgAAA==")", R"("not base64")", "[]"}) {
    SCOPED_TRACE(messages);
    std::expected<Node, ParseError> cut = JSONParser{}.parse(
        std::string(R"({"tool":"claude-code","rows":[],"skills":{},"messageUses":)") + messages + "}");
    // The JSON parses and the other keys are the ones an accepted summary needs, so messageUses
    // alone is the cause. The summary is refused as a whole, not read with an empty list.
    ASSERT_TRUE(cut);
    EXPECT_FALSE(decodeJSON<TranscriptSummary>(*cut));
  }
}

TEST(RandomKeys, AreDistinctUpperCaseUUIDs) {
  const std::string first = randomUUIDText();
  // 32 hexadecimal digits and four hyphens make 36 characters. Index 14 is the first digit of the
  // third group, where a UUID holds its version.
  ASSERT_EQ(first.size(), 36u);
  EXPECT_EQ(first[14], '4');  // a random UUID
  EXPECT_EQ(first.find_first_of("abcdef"), std::string::npos);
  EXPECT_NE(first, randomUUIDText());
}

}  // namespace
}  // namespace lanternwick
