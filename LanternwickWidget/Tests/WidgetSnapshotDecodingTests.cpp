/*
 * Checks the path from a snapshot file to the values shown: finding the folder, reading the file
 * within a size limit, decoding its JSON, parsing its time and formatting its byte count. Decoding
 * is tested on JSON edited in memory and on fixture files whose expected outcomes stand in a
 * table. The loading tests build awkward files in temporary folders and go through loadSnapshot or
 * readSnapshotBytes, so they also cover how a file is opened and measured.
 */
#include "LanternwickWidget/ByteText.hpp"
#include "LanternwickWidget/SnapshotFile.hpp"
#include "LanternwickWidget/Tests/Support/WidgetProgramTesting.hpp"
#include "LanternwickWidget/WidgetSnapshot.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace lanternwick::widget {
namespace {

// What the app writes, with one key changed or left out.
QByteArray withField(const char* key, const char* value) {
  QByteArray json = R"({"updated":"2026-12-16T10:00:00Z","serversLeftBehind":2,"devServers":5,"configErrors":1,)"
                    R"("configIssues":4,"reclaimableBytes":4200000000,"liveSessions":3,"workingSessions":1})";
  // The key must be present and its value free of commas and closing braces, since the scan below
  // stops at the first of either. The value is spliced in as raw JSON, so text needs its own
  // quotes.
  const QByteArray pattern = QByteArray("\"") + key + "\":";
  const qsizetype start = json.indexOf(pattern);
  qsizetype end = start + pattern.size();
  while (json[end] != ',' && json[end] != '}') ++end;
  if (value == nullptr) {
    // Left out, with its comma.
    json.remove(start, end - start + (json[end] == ',' ? 1 : 0));
  } else {
    json.replace(start + pattern.size(), end - start - pattern.size(), value);
  }
  // Removing the last key, workingSessions, leaves the comma of the field before it, as in `3,}`;
  // this drops that comma so the text stays valid JSON and only the missing key is tested.
  if (json.endsWith(",}")) json.remove(json.size() - 2, 1);
  return json;
}

// The files the app's writer is tested against too, and their table.
QByteArray fixtureBytes(const QString& name) {
  // LW_WIDGET_FIXTURES must be a string literal set by the build, as it is joined to the slash at
  // compile time.
  QFile file(QStringLiteral(LW_WIDGET_FIXTURES "/") + name);
  // EXPECT rather than ASSERT, because GoogleTest's fatal checks can't be used in a function that
  // returns a value. A file that fails to open yields empty bytes.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
  return file.readAll();
}

struct FixtureCase {
  QString file;
  QString readsAs;  // "sample", "sample-no-disk" or "nothing"
};

// Each line holds a file name and an outcome separated by white space. Blank lines and those
// starting with `#` are skipped, and a missing second word becomes an empty outcome, which the
// test using the table rejects.
std::vector<FixtureCase> fixtureCases() {
  std::vector<FixtureCase> cases;
  for (const QByteArray& line : fixtureBytes(QStringLiteral("cases.txt")).split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> words = line.simplified().split(' ');
    cases.push_back({QString::fromUtf8(words.value(0)), QString::fromUtf8(words.value(1))});
  }
  return cases;
}

// The status the fixtures' "widget.json" holds, as the app's test spells it out.
WidgetSnapshot fixtureSample() {
  return WidgetSnapshot{
      .updated = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC),
      .serversLeftBehind = 1,
      .devServers = 2,
      .configErrors = 3,
      .configIssues = 4,
      .reclaimableBytes = 9'007'199'254'740'993,
      .liveSessions = 6,
      .workingSessions = 5,
  };
}

TEST(DecodeWidgetSnapshot, ReadsEachSharedCaseAsItsTableSays) {
  const std::vector<FixtureCase> cases = fixtureCases();
  // An unreadable or empty table would otherwise let the loop pass without checking a single file.
  ASSERT_FALSE(cases.empty());
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const std::optional<WidgetSnapshot> read = decodeWidgetSnapshot(fixtureBytes(c.file));
    if (c.readsAs == QLatin1String("nothing")) {
      EXPECT_FALSE(read.has_value());
      continue;
    }
    ASSERT_TRUE(read.has_value());
    WidgetSnapshot expected = fixtureSample();
    if (c.readsAs == QLatin1String("sample-no-disk")) {
      // This fixture differs from the sample only in having no byte count, the one field that may
      // be absent.
      expected.reclaimableBytes.reset();
    } else {
      ASSERT_EQ(c.readsAs, QLatin1String("sample")) << "an outcome the table doesn't define";
    }
    EXPECT_EQ(*read, expected);
    // QDateTime's equality compares moments, so a local time for the same instant would pass the
    // check above; the UTC form is checked separately.
    EXPECT_EQ(read->updated.timeSpec(), Qt::UTC);
  }
}

TEST(DecodeWidgetSnapshot, TakesWhatTheAppWritesAndNothingLess) {
  struct Case {
    const char* name;
    QByteArray json;
    bool decodes;
  };
  // Only reclaimableBytes may be missing or null. The unknown key case relies on raw splicing:
  // devServers becomes `5,"theme":"dark"`, which adds a second field. 18446744073709551616 is
  // 2^64, one past the largest unsigned 64-bit value, and chopped(1) takes off the closing brace.
  const Case cases[] = {
      {"as written", withField("devServers", "5"), true},
      {"without reclaimableBytes", withField("reclaimableBytes", nullptr), true},
      {"reclaimableBytes null", withField("reclaimableBytes", "null"), true},
      {"without liveSessions", withField("liveSessions", nullptr), false},
      {"without updated", withField("updated", nullptr), false},
      {"without workingSessions", withField("workingSessions", nullptr), false},
      {"updated with a fraction", withField("updated", R"("2026-12-16T10:00:00.123Z")"), true},
      {"updated with an offset", withField("updated", R"("2026-12-16T11:00:00+01:00")"), true},
      {"updated yesterday", withField("updated", R"("yesterday")"), false},
      {"updated with a space and no zone", withField("updated", R"("2026-12-16 10:00")"), false},
      {"updated without a zone", withField("updated", R"("2026-12-16T10:00:00")"), false},
      {"updated on the 30th of February", withField("updated", R"("2026-02-30T10:00:00Z")"), false},
      {"text after the Z", withField("updated", R"("2026-12-16T10:00:00Zulu")"), false},
      {"a space after the Z", withField("updated", R"("2026-12-16T10:00:00Z ")"), false},
      {"seconds after the offset", withField("updated", R"("2026-12-16T11:00:00+01:00:30")"), false},
      {"a Z after the offset", withField("updated", R"("2026-12-16T11:00:00+01:00Z")"), false},
      {"updated as a number", withField("updated", "1765879200"), false},
      {"a count of 2.5", withField("devServers", "2.5"), false},
      {"a count as text", withField("devServers", R"("2")"), false},
      {"a negative count", withField("devServers", "-1"), false},
      {"a count of true", withField("configIssues", "true"), false},
      {"a count null", withField("configIssues", "null"), false},
      {"reclaimableBytes of 2.5", withField("reclaimableBytes", "2.5"), false},
      {"reclaimableBytes past 64 bits", withField("reclaimableBytes", "18446744073709551616"), false},
      {"an unknown key", withField("devServers", R"(5,"theme":"dark")"), true},
      {"an array at the top", "[" + withField("devServers", "5") + "]", false},
      {"cut short", withField("devServers", "5").chopped(1), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeWidgetSnapshot(c.json).has_value(), c.decodes) << c.json.constData();
  }
}

TEST(DecodeWidgetSnapshot, ReadsEveryField) {
  // The keys run in reverse of the order the other samples use, so decoding can't depend on
  // position. 11:00:00.250 at +01:00 is 10:00:00.250 in UTC, which also shows that the
  // milliseconds survive the conversion.
  const std::optional<WidgetSnapshot> snapshot = decodeWidgetSnapshot(
      R"({"workingSessions":1,"liveSessions":3,"reclaimableBytes":9007199254740993,"configIssues":4,)"
      R"("configErrors":1,"devServers":5,"serversLeftBehind":2,"updated":"2026-12-16T11:00:00.250+01:00"})");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->updated, QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0, 250), Qt::UTC));
  EXPECT_EQ(snapshot->serversLeftBehind, 2);
  EXPECT_EQ(snapshot->devServers, 5);
  EXPECT_EQ(snapshot->configErrors, 1);
  EXPECT_EQ(snapshot->configIssues, 4);
  EXPECT_EQ(snapshot->reclaimableBytes, 9007199254740993);  // past a double's exact range
  EXPECT_EQ(snapshot->liveSessions, 3);
  EXPECT_EQ(snapshot->workingSessions, 1);
}

TEST(ParseISODateTime, EveryOffsetOfADayCountsFromUTC) {
  struct Case {
    const char* text;
    QDateTime moment;
  };
  // The offset is subtracted from the written time, which can change the date: midnight on the
  // 16th at +14:00 is 10:00 on the 15th, while midnight at -23:59 is 23:59 on the same day.
  const Case cases[] = {
      {"2026-12-16T10:00:00Z", QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC)},
      {"2026-12-16T11:30:00+01:30", QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC)},
      {"2026-12-16T00:00:00+14:00", QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)},
      // Past the 14 hours Qt's offset zones hold.
      {"2026-12-16T23:30:00+15:00", QDateTime(QDate(2026, 12, 16), QTime(8, 30), Qt::UTC)},
      {"2026-12-16T00:00:00-23:59", QDateTime(QDate(2026, 12, 16), QTime(23, 59), Qt::UTC)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<QDateTime> read = parseISODateTime(QString::fromLatin1(c.text));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.moment);
    EXPECT_EQ(read->timeSpec(), Qt::UTC);
  }
}

TEST(SnapshotFolder, IsTheGroupUnderTheDataHome) {
  struct Case {
    const char* name;
    QString group;
    QByteArray dataHome;
    QByteArray home;
    std::optional<QString> expected;
  };
  // An empty or relative data home falls back to `.local/share` under the home. The group must be
  // a single plain folder name, so that the result stays directly below the data home; with
  // neither base there is no folder at all.
  const Case cases[] = {
      {"data home", "lanternwick", "/d/share", "/h", QStringLiteral("/d/share/lanternwick")},
      {"no data home", "lanternwick", "", "/h", QStringLiteral("/h/.local/share/lanternwick")},
      {"a relative data home is ignored", "lanternwick", "share", "/h", QStringLiteral("/h/.local/share/lanternwick")},
      {"no group", "", "/d", "/h", std::nullopt},
      {"a group that climbs", "..", "/d", "/h", std::nullopt},
      {"a group with a slash", "a/b", "/d", "/h", std::nullopt},
      {"no home at all", "lanternwick", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snapshotFolder(c.group, c.dataHome, c.home), c.expected);
  }
}

TEST(LoadSnapshot, AnythingButASmallRegularFileIsNoSnapshot) {
  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const QString root = temporary.path();
  // Makes a separate folder for each case, because loadSnapshot takes a folder and looks for the
  // fixed name widget.json inside it.
  const auto folderWith = [&](const char* name) {
    const QString folder = root + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
  };
  const QString file = QStringLiteral("/widget.json");

  const QString good = folderWith("good");
  writeAtomically(good + file, snapshotJSON(2));
  const QString fifo = folderWith("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo + file).constData(), 0600), 0);
  const QString huge = folderWith("huge");
  {
    // A valid snapshot padded with spaces to 1 MiB.
    QByteArray bytes = snapshotJSON(2);
    // White space after the closing brace is valid JSON, so only the size can make this file fail.
    bytes.append(QByteArray(1024 * 1024 - bytes.size(), ' '));
    writeAtomically(huge + file, bytes);
  }
  const QString directory = folderWith("directory");
  ASSERT_TRUE(QDir().mkpath(directory + file));
  const QString device = folderWith("device");
  // The link resolves to a device that never reaches an end of file, so reading until the end
  // would not return.
  ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(device + file).constData()), 0);
  const QString missing = folderWith("missing");

  struct Case {
    const char* name;
    std::optional<QString> folder;
    bool loads;
  };
  const Case cases[] = {
      {"a snapshot", good, true},
      {"a FIFO", fifo, false},
      {"a 1 MiB file", huge, false},
      {"a directory", directory, false},
      {"a link to /dev/zero", device, false},
      {"no file", missing, false},
      {"no folder", root + QStringLiteral("/nowhere"), false},
      {"no group setting", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Started afresh for each case, so one slow file can't hide behind the others' time.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(loadSnapshot(c.folder).has_value(), c.loads);
    // Nobody writes to the FIFO: a blocking open would wait for ever.
    EXPECT_LT(clock.elapsed(), 1000);
  }
}

// A file the size check finds small but that reads longer, as one that grew
// between the check and the read: /proc/self/status says it is empty and
// reads a kilobyte or so. Past the limit it is refused, never read in part.
TEST(LoadSnapshot, AFileThatGrowsPastTheLimitWhileReadIsRefused) {
  const QString path = QStringLiteral("/proc/self/status");
  ASSERT_TRUE(QFileInfo(path).isFile());
  // The test rests on this: with a reported size of zero, a check made before reading can't refuse
  // the file, and only the count of bytes really read can.
  ASSERT_EQ(QFileInfo(path).size(), 0);
  EXPECT_FALSE(readSnapshotBytes(path, 64));
  const std::optional<QByteArray> whole = readSnapshotBytes(path);
  ASSERT_TRUE(whole.has_value()) << "within the limit it is read whole";
  EXPECT_GT(whole->size(), 64);
  // The text ends in a newline, so this shows that the tail arrived and not just the first part.
  EXPECT_TRUE(whole->endsWith('\n'));
}

TEST(LoadSnapshot, TakesAFileOfExactlyTheLimit) {
  QTemporaryDir temporary;
  QByteArray bytes = snapshotJSON(1);
  // Pads with spaces to the very last byte allowed, which pins the limit as inclusive. The second
  // write adds one more space and replaces the first file, so a single byte separates the two
  // outcomes.
  bytes.append(QByteArray(static_cast<qsizetype>(snapshotSizeLimit) - bytes.size(), ' '));
  writeAtomically(temporary.path() + QStringLiteral("/widget.json"), bytes);
  EXPECT_TRUE(loadSnapshot(temporary.path()));
  writeAtomically(temporary.path() + QStringLiteral("/widget.json"), bytes + " ");
  EXPECT_FALSE(loadSnapshot(temporary.path()));
}

TEST(FormatFileBytes, EveryUnitInPowersOfAThousand) {
  struct Case {
    std::int64_t bytes;
    const char* expected;
  };
  // KB shows whole numbers, so 1500 bytes rounds to 2 KB. Larger units show up to two decimals
  // without trailing zeros: 4,200,000,000 gives 4.2 GB and 4,235,000,000 gives 4.24 GB. The unit
  // is chosen after rounding, and exactly one byte takes the singular.
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1500, "2 KB"},
      {12'345, "12 KB"},
      {999'499, "999 KB"},
      {999'500, "1 MB"},  // 1000 KB after rounding is the next unit
      {1'500'000, "1.5 MB"},
      {2'000'000, "2 MB"},
      {4'200'000'000, "4.2 GB"},
      {4'235'000'000, "4.24 GB"},
      {2'500'000'000'000, "2.5 TB"},
      {1'000'000'000'000'000, "1 PB"},
      {INT64_MAX, "9.22 EB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Converted to std::string so that the comparison is of the characters, not of pointers.
    EXPECT_EQ(formatFileBytes(c.bytes).toStdString(), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick::widget
