/*
 * Checks the status wording, the choice of palette and the painted result. The wording tests run
 * tables of counts through `statusContent` with a fixed time formatter, so neither time zone nor
 * locale affects them. The drawing tests render a view off screen and count pixels near the
 * expected colours instead of comparing whole pictures. Helpers at the top build snapshots and
 * reduce content to comparable, printable lines.
 */
#include "LanternwickWidget/StatusContent.hpp"
#include "LanternwickWidget/StatusWidgetView.hpp"
#include "LanternwickWidget/Tests/Support/WidgetProgramTesting.hpp"
#include "LanternwickWidget/WidgetLook.hpp"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lanternwick::widget {
namespace {

// Formats in UTC with a fixed pattern, so 09:30 UTC reads "09:30" on every machine.
QString fixedTime(const QDateTime& moment) { return moment.toUTC().toString(QStringLiteral("HH:mm")); }

// All snapshots made here share one `updated` moment; the arguments follow the field order of
// `WidgetSnapshot`. Most are plain integers, so swapping two of them still compiles.
WidgetSnapshot snapshot(std::int64_t leftBehind, std::int64_t devServers, std::int64_t errors, std::int64_t issues,
                        std::optional<std::int64_t> reclaimable, std::int64_t live, std::int64_t working) {
  return WidgetSnapshot{QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC),
                        leftBehind,
                        devServers,
                        errors,
                        issues,
                        reclaimable,
                        live,
                        working};
}

// A line reduced to what the tables compare. The symbol is left out, so a wrong symbol on a line
// wouldn't fail these cases.
struct Shown {
  std::string text;
  bool highlighted;
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Shown`. A failing line then prints as "2 left behind" (orange) instead of raw bytes.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << '"' << shown.text << (shown.highlighted ? "\" (orange)" : "\"");
}

std::vector<Shown> shownLines(const StatusContent& content) {
  std::vector<Shown> lines;
  for (const StatusLine& line : content.lines) lines.push_back({line.text.toStdString(), line.highlighted});
  return lines;
}

TEST(StatusContent, WordsEachSizeAsTheAppsStatusSays) {
  const WidgetSnapshot sample = sampleSnapshot(QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC));
  struct Case {
    const char* name;
    WidgetSnapshot snapshot;
    WidgetFamily family;
    const char* title;
    std::vector<Shown> lines;
  };
  // The counts are chosen so that the wrong field would show. With 2 left behind and 3 dev servers
  // the line must say 2; with 3 errors and 7 issues it must say 3. Singular and plural, a missing
  // disk figure and one of zero each have their own rows.
  const Case cases[] = {
      {"two left behind, small",
       snapshot(2, 3, 0, 4, 10, 1, 0),
       WidgetFamily::small,
       "Needs a look",
       {{"2 left behind", true}, {"4 config notes", false}, {"1 agent running", false}}},
      {"two left behind, medium",
       snapshot(2, 3, 0, 4, 10, 1, 0),
       WidgetFamily::medium,
       "Needs a look",
       {{"2 servers left behind", true},
        {"1 agent, 0 working", false},
        {"4 config issues", false},
        {"10 bytes to reclaim", false}}},
      {"five issues and no errors, small",
       snapshot(0, 1, 0, 5, 0, 0, 0),
       WidgetFamily::small,
       "All clear",
       {{"1 dev server", false}, {"5 config notes", false}, {"0 agents running", false}}},
      {"five issues and no errors, medium",
       snapshot(0, 1, 0, 5, 0, 0, 0),
       WidgetFamily::medium,
       "All clear",
       {{"1 dev server running", false},
        {"0 agents, 0 working", false},
        {"5 config issues", false},
        {"0 bytes to reclaim", false}}},
      {"errors turn the header",
       snapshot(0, 0, 3, 7, 1, 2, 2),
       WidgetFamily::small,
       "Needs a look",
       {{"0 dev servers", false}, {"3 config errors", true}, {"2 agents running", false}}},
      {"no disk report, medium",
       snapshot(0, 2, 0, 0, std::nullopt, 1, 1),
       WidgetFamily::medium,
       "All clear",
       {{"2 dev servers running", false},
        {"1 agent, 1 working", false},
        {"0 config issues", false},
        {"Measuring disk", false}}},
      {"no disk report, small: no disk line",
       snapshot(0, 2, 0, 0, std::nullopt, 1, 1),
       WidgetFamily::small,
       "All clear",
       {{"2 dev servers", false}, {"0 config notes", false}, {"1 agent running", false}}},
      {"an unknown family is medium",
       snapshot(0, 2, 0, 0, 1'500'000, 1, 1),
       WidgetFamily::other,
       "All clear",
       {{"2 dev servers running", false},
        {"1 agent, 1 working", false},
        {"0 config issues", false},
        {"1.5 MB to reclaim", false}}},
      {"one of each, small",
       snapshot(1, 1, 1, 1, 1, 1, 1),
       WidgetFamily::small,
       "Needs a look",
       {{"1 left behind", true}, {"1 config error", true}, {"1 agent running", false}}},
      {"one of each, medium",
       snapshot(1, 1, 1, 1, 1, 1, 1),
       WidgetFamily::medium,
       "Needs a look",
       {{"1 server left behind", true},
        {"1 agent, 1 working", false},
        {"1 config error", true},
        {"1 byte to reclaim", false}}},
      {"one issue, medium",
       snapshot(0, 1, 0, 1, 1, 0, 0),
       WidgetFamily::medium,
       "All clear",
       {{"1 dev server running", false},
        {"0 agents, 0 working", false},
        {"1 config issue", false},
        {"1 byte to reclaim", false}}},
      {"the sample, small",
       sample,
       WidgetFamily::small,
       "All clear",
       {{"2 dev servers", false}, {"3 config notes", false}, {"2 agents running", false}}},
      {"the sample, medium",
       sample,
       WidgetFamily::medium,
       "All clear",
       {{"2 dev servers running", false},
        {"2 agents, 1 working", false},
        {"3 config issues", false},
        {"4.2 GB to reclaim", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry's date is left null because the content doesn't depend on it; the time shown comes
    // from the snapshot's `updated`.
    const StatusContent content = statusContent(StatusEntry{QDateTime(), c.snapshot}, c.family, fixedTime);
    EXPECT_EQ(content.title.toStdString(), c.title);
    // The expected flag is derived from the title. The conversion to `std::string` matters, as
    // comparing two `const char*` would compare addresses.
    EXPECT_EQ(content.needsLook, std::string(c.title) == "Needs a look");
    EXPECT_EQ(content.headerSymbol, content.needsLook ? StatusSymbol::attention : StatusSymbol::allClear);
    EXPECT_EQ(content.layout, c.family == WidgetFamily::small ? StatusLayout::small : StatusLayout::medium);
    EXPECT_EQ(shownLines(content), c.lines);
    // The medium size tells when the app wrote the status, not when it was read.
    EXPECT_EQ(content.updatedTime.toStdString(), c.family == WidgetFamily::small ? "" : "09:30");
  }
}

TEST(StatusContent, TheTimeOfDayReadsAsTheAppWritesItAlsoInTheCLocale) {
  // Given in local time because `timeOfDayText` converts to local time, so the result is 10:55 in
  // any zone. The 9 seconds would show up if a locale's short form included them.
  const QDateTime moment(QDate(2026, 12, 16), QTime(10, 55, 9), Qt::LocalTime);
  struct Case {
    const char* name;
    QLocale locale;
    const char* expected;
  };
  const Case cases[] = {
      {"the C locale reads as English", QLocale::c(), "10:55 AM"},
      {"English", QLocale(QLocale::English, QLocale::UnitedStates), "10:55 AM"},
      {"German", QLocale(QLocale::German, QLocale::Germany), "10:55"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timeOfDayText(moment, c.locale).toStdString(), c.expected);
  }
}

// Uses the overload with the system locale. The empty state returns before any time is formatted,
// so the machine's locale can't affect the result.
TEST(StatusContent, NoSnapshotIsTheEmptyStateInEverySize) {
  for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::other}) {
    const StatusContent content = statusContent(StatusEntry{QDateTime::currentDateTimeUtc(), std::nullopt}, family);
    EXPECT_EQ(content.layout, StatusLayout::empty);
    EXPECT_EQ(content.title, QStringLiteral("Lanternwick"));
    EXPECT_EQ(content.caption, QStringLiteral("Open Lanternwick once to fill this in."));
    EXPECT_TRUE(content.lines.empty());
  }
}

TEST(StatusContent, FamiliesFromTheCommandLine) {
  EXPECT_EQ(widgetFamilyFromText(QStringLiteral("small")), WidgetFamily::small);
  EXPECT_EQ(widgetFamilyFromText(QStringLiteral("medium")), WidgetFamily::medium);
  // A size that isn't known becomes `other` and isn't rejected.
  EXPECT_EQ(widgetFamilyFromText(QStringLiteral("large")), WidgetFamily::other);
}

TEST(WidgetPalette, TheDesktopsPaletteUnlessTheSchemeAsksForTheOther) {
  QPalette light(QColor(0xEE, 0xEE, 0xEE));
  light.setColor(QPalette::WindowText, Qt::black);
  QPalette dark(QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::WindowText, Qt::white);
  // `desktop` is a reference, so the `light` and `dark` palettes above must outlive the table.
  struct Case {
    const char* name;
    int portalValue;
    const QPalette& desktop;
    bool dark;
    bool desktopKept;
  };
  // The numbers are the portal's colour scheme values: 0 for no preference, 1 for dark and 2 for
  // light. The undefined 7 is paired with a dark desktop, so falling back to a light palette would
  // fail.
  const Case cases[] = {
      {"no preference, light desktop", 0, light, false, true},
      {"no preference, dark desktop", 0, dark, true, true},
      {"dark wished, dark desktop", 1, dark, true, true},
      {"dark wished, light desktop", 1, light, true, false},
      {"light wished, dark desktop", 2, dark, false, false},
      {"light wished, light desktop", 2, light, false, true},
      {"a value the portal doesn't define", 7, dark, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPalette palette = widgetPalette(colorSchemeFromPortal(c.portalValue), c.desktop);
    EXPECT_EQ(isDark(palette), c.dark);
    // An unchanged window colour stands for the desktop's palette having been kept; the other
    // roles aren't compared.
    EXPECT_EQ(palette.color(QPalette::Window) == c.desktop.color(QPalette::Window), c.desktopKept);
  }
}

// Pixels of about this colour in the picture.
int pixelsNear(const QImage& image, const QColor& color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The three channel differences are added up and must stay below 24: 7 off in each channel
      // gives 21 and counts, 8 off gives 24 and doesn't. The alpha limit leaves out see-through
      // pixels, whatever their colour.
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                  std::abs(pixel.blue() - color.blue()) <
              24 &&
          pixel.alpha() > 200) {
        ++count;
      }
    }
  }
  return count;
}

// Returns the view as painted, with its alpha. The image has the widget's logical size when the
// device pixel ratio is 1, which the size and corner checks rely on.
QImage drawn(StatusWidgetView& view) {
  // Must be set before `show`, so that the widget counts as shown without a window appearing on
  // the screen.
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();
  QCoreApplication::processEvents();
  return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(StatusWidgetView, DrawsTheHeaderInOrangeOrGreenAtEachSize) {
  struct Case {
    const char* name;
    WidgetFamily family;
    std::optional<WidgetSnapshot> snapshot;
    bool dark;
    QSize size;
    bool orange;
    bool green;
  };
  // The two snapshots differ in the first count alone, so the change from orange to green can come
  // from nothing but the servers left behind.
  const WidgetSnapshot twoLeft = snapshot(2, 3, 0, 4, 10, 1, 0);
  const WidgetSnapshot clear = snapshot(0, 3, 0, 4, 10, 1, 0);
  // The empty state has no header symbol and no lines, so it expects neither colour.
  const Case cases[] = {
      {"left behind, small, light", WidgetFamily::small, twoLeft, false, {170, 170}, true, false},
      {"left behind, medium, dark", WidgetFamily::medium, twoLeft, true, {364, 170}, true, false},
      {"all clear, small, dark", WidgetFamily::small, clear, true, {170, 170}, false, true},
      {"all clear, other size, light", WidgetFamily::other, clear, false, {364, 170}, false, true},
      {"empty state", WidgetFamily::small, std::nullopt, false, {170, 170}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusWidgetView view(c.family);
    view.setPalette(widgetPalette(c.dark ? ColorScheme::dark : ColorScheme::light, QApplication::palette()));
    view.setEntry(StatusEntry{QDateTime::currentDateTimeUtc(), c.snapshot});
    const QImage image = drawn(view);
    EXPECT_EQ(image.size(), c.size);
    const WidgetColors colors = widgetColors(view.palette());
    EXPECT_EQ(isDark(view.palette()), c.dark);
    // The rounded corner shows the desktop through; the middle is the ground.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // More than half the picture must be ground: over 14450 of the 28900 pixels in the small size.
    EXPECT_GT(pixelsNear(image, colors.ground), image.width() * image.height() / 2);
    // The limit of 20 tolerates a few stray pixels from smoothed edges, while a header symbol in a
    // box of 17 by 17 is expected to give more. A highlighted line adds orange too, but here it
    // appears together with the orange header.
    EXPECT_EQ(pixelsNear(image, colors.orange) > 20, c.orange);
    EXPECT_EQ(pixelsNear(image, colors.green) > 20, c.green);
  }
}

// Without a compositor see-through corners show black: the widget is
// drawn square, every pixel opaque.
TEST(StatusWidgetView, WithoutACompositorTheCornersAreSquareAndOpaque) {
  // No entry is set, so the empty state is drawn; that is enough, as the test looks at the corners
  // alone.
  StatusWidgetView view(WidgetFamily::small);
  view.setPalette(widgetPalette(ColorScheme::light, QApplication::palette()));
  view.setComposited(false);
  const QImage image = drawn(view);
  EXPECT_FALSE(view.testAttribute(Qt::WA_TranslucentBackground));
  // The last pixel of a 170 wide picture is at 169.
  for (const QPoint corner : {QPoint(0, 0), QPoint(169, 0), QPoint(0, 169), QPoint(169, 169)}) {
    // Packs the corner into one number for the failure message: 169000 is the top right, 169 the
    // bottom left.
    SCOPED_TRACE(corner.x() * 1000 + corner.y());
    EXPECT_EQ(image.pixelColor(corner).alpha(), 255);
  }
  // Switching back must restore the attribute, since a compositor may start while the widget runs.
  view.setComposited(true);
  EXPECT_TRUE(view.testAttribute(Qt::WA_TranslucentBackground));
}

}  // namespace
}  // namespace lanternwick::widget
