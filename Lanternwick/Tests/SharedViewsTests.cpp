/*
 * Drives the shared widgets through real clicks, keys and hovering, then reads back their state,
 * colours and painted pixels. The refresh button tests hand in actions that count their runs and
 * report their end at once, later or through a future. The page and search field tests need an
 * active window, since they send shortcuts to whichever field has the focus. Tables of cases cover
 * the pure rules, such as row breaking, the choice of a mark and tooltip wording. Within the icon
 * test the order matters: its last checks rely on the cache that the table before them has filled.
 */
#include "Lanternwick/DesignSystem/AppIcon.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/FlowLayout.hpp"
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"
#include "Lanternwick/DesignSystem/PageShortcut.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/RoundCheckbox.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace lanternwick {
namespace {

// Flattens a translucent colour onto the ground token, because a grabbed pixel holds the blended
// result and not the colour with its alpha.
QColor onGround(const QColor& colour) { return Studio::over(colour, Studio::color(Studio::ground)); }

// Shows the window and makes it the active one, so its shortcuts answer.
void activate(QWidget& window) {
  window.show();
  window.activateWindow();
  // ASSERT_TRUE needs a function that returns nothing, and a failure leaves only this helper: the
  // calling test records it and goes on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Three buttons cover the three ways to be busy: an action that ends at once is stretched to the
// least time, one that takes longer isn't stretched, and one told to be busy from outside never
// runs its action.
TEST(SharedViewsTests, RefreshButtonStaysBusyAtLeastSevenTenthsOfASecond) {
  int runs = 0;
  RefreshButton instant(QStringLiteral("Check now"), false, true, [&](std::function<void()> finished) {
    ++runs;
    // Reports the end before the action has even returned, so only the least busy time can keep
    // this button running afterwards.
    finished();
  });
  grabbed(instant);
  EXPECT_EQ(instant.accessibleName(), QStringLiteral("Check now"));
  QElapsedTimer sinceClick;
  // Started before the click, so the time measured can't come out shorter than the time the button
  // was really busy.
  sinceClick.start();
  QTest::mouseClick(instant.button(), Qt::LeftButton, {}, instant.button()->rect().center());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(instant.running());
  EXPECT_TRUE(instant.spinner()->isVisible());
  EXPECT_FALSE(instant.button()->isEnabled());
  EXPECT_EQ(instant.accessibleName(), QStringLiteral("Checking"));
  // A second click (or Ctrl+R) while it runs does nothing.
  instant.trigger();
  EXPECT_EQ(runs, 1);
  // It shows the check for its least time, measured from the click (a busy
  // machine only makes it later).
  ASSERT_TRUE(QTest::qWaitFor([&] { return !instant.running(); }, 10'000));
  EXPECT_GE(sinceClick.elapsed(), RefreshButton::minimumBusyMilliseconds);
  EXPECT_FALSE(instant.spinner()->isVisible());
  EXPECT_EQ(instant.accessibleName(), QStringLiteral("Check now"));

  // A slow action ends when it ends, with no wait added.
  QElapsedTimer clock;
  // The action returns at once and hands its callback to a timer, so the run has to last until the
  // callback comes and not just until the action returns.
  RefreshButton slow(QStringLiteral("Refresh"), false, false,
                     [&](std::function<void()> finished) { QTimer::singleShot(1000, finished); });
  clock.start();
  slow.trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !slow.running(); }, 3000));
  EXPECT_GE(clock.elapsed(), 1000);
  // Tells "at least the minimum" from "the minimum on top". With a minimum of 700 the limit is
  // 1600, while a wait added after the 1000 of work would reach 1700 and fail.
  EXPECT_LT(clock.elapsed(), 1000 + RefreshButton::minimumBusyMilliseconds - 100);

  // Busy by the caller's word: spinner, "Checking", disabled, never runs.
  int busyRuns = 0;
  RefreshButton busy(QStringLiteral("Refresh"), true, false, [&](std::function<void()> finished) {
    ++busyRuns;
    finished();
  });
  grabbed(busy);
  EXPECT_TRUE(busy.spinner()->isVisible());
  EXPECT_EQ(busy.accessibleName(), QStringLiteral("Checking"));
  EXPECT_FALSE(busy.button()->isEnabled());
  // running() speaks only of a run the button began itself, so it stays false although the button
  // looks busy.
  EXPECT_FALSE(busy.running());
  busy.trigger();
  EXPECT_EQ(busyRuns, 0);
}

// Given the work's future, a run lasts until the future finishes.
TEST(SharedViewsTests, RefreshButtonRunsUntilItsFutureFinishes) {
  // The test holds the promise, so it decides when the work ends and no timing is involved up to
  // that point.
  QPromise<void> work;
  int runs = 0;
  // This action takes no callback and returns a future instead, and it is the future's end that
  // closes the run.
  RefreshButton button(QStringLiteral("Refresh"), false, false, [&] {
    ++runs;
    work.start();
    return work.future();
  });
  button.trigger();
  // Lets queued events through first, so a button that ended its run too early would show it in
  // the check below.
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(button.running()) << "the future is still running";
  work.finish();
  // Polls instead of checking at once, since the end has to reach the button and its least busy
  // time may not be over yet.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !button.running(); }, 5000));
}

// Puts two pages in one window, each with a field and a refresh button, so the focused field alone
// decides whose button Ctrl+R runs. Page A later gets a second button in its header, which must
// win over the one in its content for as long as it exists.
TEST(SharedViewsTests, CtrlRBelongsToItsPageAndTheHeaderWins) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  int runsA = 0, runsB = 0, runsHeader = 0;
  // Builds an action that adds to the counter it was given and ends at once. The reference reaches
  // the test's own variable, so the counts can be read after each key.
  const auto counting = [](int& runs) {
    return [&runs](std::function<void()> finished) {
      ++runs;
      finished();
    };
  };
  auto* fieldA = new QLineEdit;
  auto* contentA = new QWidget;
  auto* contentALayout = new QVBoxLayout(contentA);
  contentALayout->addWidget(fieldA);
  contentALayout->addWidget(new RefreshButton(QStringLiteral("Refresh A"), false, false, counting(runsA)));
  auto* headerSlot = new QWidget;
  // The slot starts out empty, so it gets a fixed size to hold a place in the header for the
  // button that comes later.
  headerSlot->setFixedSize(120, 34);
  auto* pageA = new StudioPage(QStringLiteral("A"), QString(), contentA, nullptr, {headerSlot});
  auto* fieldB = new QLineEdit;
  auto* contentB = new QWidget;
  auto* contentBLayout = new QVBoxLayout(contentB);
  contentBLayout->addWidget(fieldB);
  auto* refreshB = new RefreshButton(QStringLiteral("Refresh B"), false, false, counting(runsB));
  contentBLayout->addWidget(refreshB);
  auto* pageB = new StudioPage(QStringLiteral("B"), QString(), contentB);
  layout->addWidget(pageA);
  layout->addWidget(pageB);
  activate(window);
  // The header's button comes on its page after the other, and still wins.
  auto* headerRefresh = new RefreshButton(QStringLiteral("Refresh"), false, true, counting(runsHeader), headerSlot);
  // A child added to a parent that is already on screen stays hidden until it is shown.
  headerRefresh->show();
  EXPECT_TRUE(headerRefresh->shortcut()->active());
  fieldB->setFocus();
  QTest::keyClick(fieldB, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(runsB, 1);
  // Page A's header button holds its page's shortcut at this moment, yet a key pressed in page B
  // mustn't reach it.
  EXPECT_EQ(runsA + runsHeader, 0);
  // While running, Ctrl+R is ignored.
  QTest::keyClick(fieldB, Qt::Key_R, Qt::ControlModifier);
  // The action itself has ended by now; it is the least busy time that makes the button ignore
  // this second press.
  EXPECT_EQ(runsB, 1);
  fieldA->setFocus();
  QTest::keyClick(fieldA, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(runsHeader, 1);
  EXPECT_EQ(runsA, 0);
  EXPECT_EQ(runsB, 1);
  // With the header's gone, the page's other button answers.
  delete headerRefresh;
  // Runs the events the deletion may have queued before the next key is sent.
  QCoreApplication::processEvents();
  QTest::keyClick(fieldA, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(runsA, 1);
}

// Checks the row breaking first as a plain calculation on sizes, then the same three sizes as
// widgets in a real layout. Both use a spacing of 8, which counts between items in a row and
// between rows, not at the ends.
TEST(SharedViewsTests, FlowLayoutRows) {
  using Rows = std::vector<std::vector<int>>;
  struct Case {
    const char* name;
    std::vector<QSize> sizes;
    // With no width there is no limit, so everything goes into one row.
    std::optional<int> width;
    Rows rows;
    std::vector<int> rowWidths;
    QSize size;
  };
  // In "wraps", 40 + 8 + 50 = 98 fits into 100, and 8 + 60 more would make 166, so the third item
  // starts a row. 40 + 8 + 52 = 100 still fits; one more and it breaks. An item of 150 gets a row
  // of its own and keeps its width there, yet the size reported is 100 wide: a given width is
  // returned as it is, even with no children.
  const Case cases[] = {
      {"wraps", {{40, 10}, {50, 20}, {60, 14}}, 100, {{0, 1}, {2}}, {98, 60}, {100, 20 + 8 + 14}},
      {"an exact fit stays", {{40, 10}, {52, 10}}, 100, {{0, 1}}, {100}, {100, 10}},
      {"one past wraps", {{40, 10}, {53, 10}}, 100, {{0}, {1}}, {40, 53}, {100, 28}},
      {"too wide alone", {{150, 10}, {20, 10}}, 100, {{0}, {1}}, {150, 20}, {100, 28}},
      {"no width: one row", {{40, 10}, {50, 20}, {60, 14}}, std::nullopt, {{0, 1, 2}}, {166}, {166, 20}},
      {"no children", {}, std::nullopt, {}, {}, {0, 0}},
      {"no children, a width", {}, 100, {}, {}, {100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = FlowLayout::rows(c.sizes, c.width, 8);
    Rows indices;
    std::vector<int> widths;
    for (const auto& row : rows) {
      indices.push_back(row.indices);
      widths.push_back(row.width);
    }
    EXPECT_EQ(indices, c.rows);
    EXPECT_EQ(widths, c.rowWidths);
    EXPECT_EQ(FlowLayout::size(rows, c.width, 8), c.size);
  }
  // Placed: 40, 50 and 60 wide in 100, each centred in its row.
  QWidget holder;
  auto* flow = new FlowLayout(8, &holder);
  const QSize sizes[] = {{40, 10}, {50, 20}, {60, 14}};
  QList<QWidget*> children;
  for (const QSize size : sizes) {
    auto* child = new QWidget;
    child->setFixedSize(size);
    flow->addWidget(child);
    children.append(child);
  }
  EXPECT_EQ(flow->heightForWidth(100), 20 + 8 + 14);
  // Setting the geometry directly places the children without showing the window.
  flow->setGeometry(QRect(0, 0, 100, 42));
  // The first row is as high as its tallest child, 20, so the child of 10 sits (20 - 10) / 2 = 5
  // down. The second starts at 40 + 8 = 48, and the second row at 20 + 8 = 28.
  EXPECT_EQ(children[0]->geometry(), QRect(0, 5, 40, 10));
  EXPECT_EQ(children[1]->geometry(), QRect(48, 0, 50, 20));
  EXPECT_EQ(children[2]->geometry(), QRect(0, 28, 60, 14));
}

// A pill shows one mark even when its options name several: the tool comes first, then the dot,
// then the symbol. After the table, one pill goes through rest, hover, click and on, with its
// colours checked along the way.
TEST(SharedViewsTests, FilterPillMarkOrderAndState) {
  struct Case {
    const char* name;
    FilterPill::Options options;
    FilterPill::Mark mark;
  };
  const Case cases[] = {
      {"tool beats dot", {.tool = QStringLiteral("codex"), .dot = StudioTone::red}, FilterPill::Mark::tool},
      {"tool beats symbol",
       {.symbol = QStringLiteral("bolt"), .tool = QStringLiteral("codex")},
       FilterPill::Mark::tool},
      {"dot beats symbol", {.symbol = QStringLiteral("bolt"), .dot = StudioTone::green}, FilterPill::Mark::dot},
      {"symbol", {.symbol = QStringLiteral("bolt")}, FilterPill::Mark::symbol},
      {"none", {}, FilterPill::Mark::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterPill pill(QStringLiteral("Errors"), 0, false, c.options, [] {});
    EXPECT_EQ(pill.mark(), c.mark);
    // The height is the same whichever mark is shown, so pills in a row line up.
    EXPECT_EQ(pill.sizeHint().height(), 30);
  }
  int clicks = 0;
  FilterPill pill(QStringLiteral("Errors"), 3, false, {}, [&] { ++clicks; });
  grabbed(pill);
  EXPECT_EQ(pill.textColor(), Studio::color(Studio::ink2));
  EXPECT_EQ(pill.borderColor(), Studio::color(Studio::line));
  hoverOver(pill);
  EXPECT_EQ(pill.textColor(), Studio::color(Studio::ink));
  EXPECT_EQ(pill.borderColor(), Studio::color(Studio::lineStrong));
  QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(pill.isOn());  // the caller decides
  pill.setOn(true);
  EXPECT_EQ(pill.textColor(), Studio::color(Studio::ground));
  // An on pill is filled with ink and its text takes the ground colour, so the border is made
  // fully transparent.
  EXPECT_EQ(pill.borderColor().alpha(), 0);
  EXPECT_TRUE(colorNear(grabbed(pill).pixelColor(pill.width() / 2, 2), Studio::color(Studio::ink), 2));
}

// The display path is for the tooltip only; a click must hand on the real path and line. In the
// table, "~/p/a.json" is shown while "/home/u/p/a.json" is opened.
TEST(SharedViewsTests, OpenFileButtonTellsWhatItOpensAndHandsItOn) {
  struct Case {
    const char* path;
    int line;
    std::optional<QString> display;
    const char* tooltip;
  };
  // The path with %2 and %1 in it would be garbled if the tooltip were filled in by chained
  // QString::arg calls, and the one with a tag would lose it if the path weren't escaped.
  const Case cases[] = {
      {"/p/a.json", 12, std::nullopt, "Open /p/a.json at line 12 in your editor"},
      {"/home/u/p/a.json", 3, QStringLiteral("~/p/a.json"), "Open ~/p/a.json at line 3 in your editor"},
      {"/p/100%2 %1.md", 1, std::nullopt, "Open /p/100%2 %1.md at line 1 in your editor"},
      {"/p/<img src=x>.md", 2, std::nullopt, "Open /p/<img src=x>.md at line 2 in your editor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString openedPath;
    int openedLine = 0;
    // Made without a parent, so the test has to own the button.
    std::unique_ptr<StudioButton> button(
        makeOpenFileButton(QString::fromUtf8(c.path), c.line, c.display, [&](const QString& path, int line) {
          openedPath = path;
          openedLine = line;
        }));
    EXPECT_EQ(openFileToolTip(QString::fromUtf8(c.path), c.line, c.display), QString::fromUtf8(c.tooltip));
    // The tooltip shows the path as written, never as markup.
    QTextDocument shown;
    shown.setHtml(button->toolTip());
    EXPECT_EQ(shown.toPlainText(), QString::fromUtf8(c.tooltip));
    // Qt has to recognise the tooltip as rich text, or it would show the escapes themselves, such
    // as &lt;, in place of the characters.
    EXPECT_TRUE(Qt::mightBeRichText(button->toolTip()));
    EXPECT_EQ(button->text(), QStringLiteral("Open"));
    // No layout has sized this button, so it gets its own hint before the click is aimed at its
    // centre.
    button->resize(button->sizeHint());
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(openedPath, QString::fromUtf8(c.path));
    EXPECT_EQ(openedLine, c.line);
  }
}

// Checks a chip's colour in its three forms: the default, a token passed by address, and a plain
// colour. The check box then goes from its faint look to the enabled one to on.
TEST(SharedViewsTests, ChipAndRoundCheckboxColours) {
  struct Case {
    const char* name;
    Chip* chip;
    QColor expected;
  };
  Chip secondary(QStringLiteral("main"));
  Chip accent(QStringLiteral("new"), &Studio::accent);
  Chip custom(QStringLiteral("x"), QColor(0x7A5AF8));
  const Case cases[] = {
      {"secondary draws in ink2", &secondary, Studio::color(Studio::ink2)},
      {"a token as it is", &accent, Studio::color(Studio::accent)},
      {"a colour unchanged", &custom, QColor(0x7A5AF8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.chip->chipColor(), c.expected);
    EXPECT_EQ(c.chip->sizeHint().height(), 20);
    // The fill is the chip's own colour at fillOpacity, laid over the ground. It is sampled at x 3
    // in the middle row of a chip 20 high, near the left edge.
    QColor fill = c.expected;
    fill.setAlphaF(static_cast<float>(Chip::fillOpacity));
    EXPECT_TRUE(colorNear(grabbed(*c.chip).pixelColor(3, 10), onGround(fill), 2));
  }
  RoundCheckbox box(false, false);
  EXPECT_EQ(box.ringColor(), Studio::color(Studio::ink3, 0.4));
  EXPECT_EQ(box.checkProgress(), 0);
  box.setEnabledLook(true);
  EXPECT_EQ(box.ringColor(), Studio::color(Studio::ink3));
  box.setOn(true);
  // Once on, the box is filled with ink and the ring gives way, just as a pill's border does.
  EXPECT_EQ(box.ringColor().alpha(), 0);
  EXPECT_EQ(box.checkProgress(), 1);  // reduced motion: at once
  EXPECT_TRUE(colorNear(grabbed(box).pixelColor(11, 4), Studio::color(Studio::ink), 3));
}

// Text or focus alone is enough for the strong border of 1.5, and only an empty field without
// focus goes back to 1.0. The hint and the clear button take turns: the first shows while the
// field is empty, the second once there is text.
TEST(SharedViewsTests, SearchFieldSwapsHintAndClearAndFocusesOnCtrlF) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* other = new QLineEdit;
  auto* withShortcut = new SearchField(QStringLiteral("Search"), QString(), 300, QStringLiteral("Ctrl F"), true);
  layout->addWidget(other);
  layout->addWidget(withShortcut);
  activate(window);
  // Keeps the focus out of the search field, so the border checks that follow see the effect of
  // the text alone.
  other->setFocus();
  EXPECT_TRUE(withShortcut->showsHint());
  EXPECT_FALSE(withShortcut->showsClear());
  EXPECT_EQ(withShortcut->borderWidth(), 1.0);
  EXPECT_EQ(withShortcut->borderColor(), Studio::color(Studio::lineStrong));
  withShortcut->setText(QStringLiteral("m"));
  EXPECT_FALSE(withShortcut->showsHint());
  EXPECT_TRUE(withShortcut->showsClear());
  EXPECT_TRUE(withShortcut->clearButton()->isVisible());
  EXPECT_EQ(withShortcut->borderWidth(), 1.5);
  EXPECT_EQ(withShortcut->borderColor(), Studio::color(Studio::ink2));
  EXPECT_EQ(withShortcut->clearButton()->accessibleName(), QStringLiteral("Clear"));
  QTest::mouseClick(withShortcut->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(withShortcut->text().isEmpty());
  EXPECT_TRUE(withShortcut->showsHint());
  // Back at 1.0, which also shows that a click on the clear button didn't put the focus in the
  // field.
  EXPECT_EQ(withShortcut->borderWidth(), 1.0);
  EXPECT_EQ(withShortcut->borderColor(), Studio::color(Studio::lineStrong));
  // The key goes to the other field, so the search field can only get the focus through its
  // shortcut.
  QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(withShortcut->edit()->hasFocus());
  EXPECT_EQ(withShortcut->borderWidth(), 1.5);

  QWidget plainWindow;
  auto* plainLayout = new QVBoxLayout(&plainWindow);
  auto* plainOther = new QLineEdit;
  auto* plain = new SearchField(QStringLiteral("Filter"), QString(), 300);
  plainLayout->addWidget(plainOther);
  plainLayout->addWidget(plain);
  activate(plainWindow);
  plainOther->setFocus();
  // Without a shortcut asked for, none is made, and Ctrl+F leaves the focus where it was.
  EXPECT_EQ(plain->shortcut(), nullptr);
  QTest::keyClick(plainOther, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(plain->edit()->hasFocus());
  EXPECT_FALSE(plain->showsHint());  // no hint given
}

// A name may be a file's path or a name in the icon theme, and one that leads nowhere gives no
// icon at all instead of an empty one. The red image lets the test tell that the icon came from
// its own file.
TEST(SharedViewsTests, AppIconsFromTheNamesDesktopEntriesGive) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  const QString iconFile = data.filePath(QStringLiteral("icon.png"));
  ASSERT_TRUE(image.save(iconFile));
  struct Case {
    const char* name;
    std::optional<QString> icon;
    bool shown;
  };
  const Case cases[] = {
      {"no name", std::nullopt, false},
      {"empty", QString(), false},
      {"an icon file", iconFile, true},
      {"a missing file", data.filePath(QStringLiteral("missing.png")), false},
      {"a theme name the theme lacks", QStringLiteral("org.example.NoSuchIcon"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto icon = appIcon(c.icon);
    EXPECT_EQ(icon.has_value(), c.shown);
    if (icon) {
      // Converted first so the pixel can be compared whatever format the pixmap came in, and read
      // in the middle, away from any edge.
      EXPECT_EQ(icon->pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(8, 8), QColor(Qt::red));
    }
  }
  // Asked again, the answer comes from the cache.
  const int lookups = appIconLookups();
  EXPECT_TRUE(appIcon(iconFile).has_value());
  EXPECT_FALSE(appIcon(QStringLiteral("org.example.NoSuchIcon")).has_value());
  // An unchanged count shows that failures are remembered like successes: the name the theme lacks
  // isn't looked up again either.
  EXPECT_EQ(appIconLookups(), lookups);
}

}  // namespace
}  // namespace lanternwick
