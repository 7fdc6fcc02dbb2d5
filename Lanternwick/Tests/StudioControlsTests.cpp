/*
 * Tests the app's basic controls and its dialog from the outside: geometry, painted pixels, focus,
 * keys and what assistive tools are told. The usual pattern is a table of cases, a fresh widget
 * for each, an event sent through QTest and a check of state or of a grabbed pixel. Colour tests
 * that run in both appearances read their tokens only after the appearance is set. Focus tests
 * make their window active before they move the focus, because a widget in an inactive window
 * doesn't get it.
 */
#include "Lanternwick/DesignSystem/EndEditingOnClickOutside.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/ReadingOrder.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioStepper.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioToggle.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace lanternwick {
namespace {

using Kind = StudioButtonStyle::Kind;
using Size = StudioButtonStyle::Size;

// The colour a token makes over the ground, as a grabbed pixel shows it.
QColor onGround(const QColor& colour) { return Studio::over(colour, Studio::color(Studio::ground)); }

// A style fixes height, padding, radius and font size by kind and size together, and the widget
// adds its chrome around the pill. The table holds the exceptions as well: ghost keeps a padding
// of 8 at both sizes, where the regular glass has 14 and the small primary 10.
TEST(StudioControlsTests, ButtonGeometryFollowsItsSizeAndKind) {
  struct Case {
    const char* name;
    StudioButtonStyle style;
    int height;
    int padding;
    double radius;
    int fontSize;
  };
  const Case cases[] = {
      {"glass regular", {Kind::glass, Size::regular}, 32, 14, 10, 13},
      {"primary small", {Kind::primary, Size::small}, 26, 10, 8, 12},
      {"ghost regular", {Kind::ghost, Size::regular}, 32, 8, 10, 13},
      {"ghost small", {Kind::ghost, Size::small}, 26, 8, 8, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudioButton button(QStringLiteral("Stop"), c.style);
    button.resize(button.sizeHint());
    EXPECT_EQ(button.pillRect().height(), c.height);
    EXPECT_EQ(c.style.horizontalPadding(), c.padding);
    EXPECT_EQ(c.style.cornerRadius(), c.radius);
    const QFontMetricsF metrics(Studio::font(c.fontSize, StudioWeight::medium));
    // The label's width is rounded up so that its last letter isn't cut off, and the padding
    // counts once for each side. Nothing is added for chrome, which means the pill takes the
    // widget's full width.
    EXPECT_EQ(button.sizeHint().width(), std::ceil(metrics.horizontalAdvance(QStringLiteral("Stop"))) + 2 * c.padding);
    // Painted: the pill's first and last rows are inside the widget's chrome.
    const QImage image = grabbed(button);
    const QColor ground = Studio::color(Studio::ground);
    const int x = button.width() / 2;
    // Only the primary kind is sampled, since its ink fill stands out from the ground; a ghost at
    // rest is painted in the ground colour itself and would show no edge.
    if (c.style.kind == Kind::primary) {
      EXPECT_NE(image.pixelColor(x, StudioButton::chrome.top()), ground);
      EXPECT_NE(image.pixelColor(x, StudioButton::chrome.top() + c.height - 1), ground);
      // The pill covers the rows from chrome.top() to chrome.top() + height - 1, so the next row
      // must be ground again.
      EXPECT_EQ(image.pixelColor(x, StudioButton::chrome.top() + c.height), ground);
    }
  }
  // A long title stays on one line at the small height.
  StudioButton longButton(QString(200, QLatin1Char('x')), {Kind::glass, Size::small});
  // 200 letters are far wider than a usual button, yet the height hint stays at one line of 26
  // plus the chrome.
  EXPECT_EQ(longButton.sizeHint().height(), 26 + StudioButton::chrome.top() + StudioButton::chrome.bottom());
}

// Fill colours sampled left of the label, at the pill's middle row, in both
// appearances: at rest, under the pointer, and disabled (0.45 over the ground).
TEST(StudioControlsTests, ButtonHoverAndDisabledColoursFromGrabbedPixels) {
  struct Case {
    const char* name;
    Kind kind;
    bool hovered;
    bool enabled;
    // A function and not a colour, because the table is built before the loop sets the appearance.
    // A stored colour would hold the value of whichever appearance was in force then, and be wrong
    // for the other.
    QColor (*expected)();
  };
  const Case cases[] = {
      {"primary rest", Kind::primary, false, true,
       [] {
         return Studio::color(Studio::ink);
       }},
      {"primary hover", Kind::primary, true, true,
       [] {
         return onGround(Studio::color(Studio::ink, 0.9));
       }},
      {"accent rest", Kind::accent, false, true,
       [] {
         return onGround(Studio::color(Studio::accent, 0.13));
       }},
      {"accent hover", Kind::accent, true, true,
       [] {
         return onGround(Studio::color(Studio::accent, 0.2));
       }},
      {"ghost rest", Kind::ghost, false, true,
       [] {
         return Studio::color(Studio::ground);
       }},
      {"ghost hover", Kind::ghost, true, true,
       [] {
         return Studio::color(Studio::raised);
       }},
      {"primary disabled", Kind::primary, false, false,
       [] {
         // A disabled button is drawn whole at 0.45 over the ground, so the expected pixel lies 45
         // % of the way from ground to ink.
         return Studio::mix(Studio::color(Studio::ground), Studio::color(Studio::ink), 0.45);
       }},
      {"ghost hover disabled", Kind::ghost, true, false,
       [] {
         // A disabled button still takes on its hover fill, only faded like the rest of it.
         return Studio::mix(Studio::color(Studio::ground), Studio::color(Studio::raised), 0.45);
       }},
  };
  for (const bool dark : {false, true}) {
    // Made inside the loop, so each appearance lasts for one turn.
    ScopedAppearance appearance(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      StudioButton button(QStringLiteral("Stop server"), {c.kind, Size::regular});
      button.setEnabled(c.enabled);
      grabbed(button);
      if (c.hovered) hoverOver(button);
      // Tells where the pointer is and nothing more: the disabled ghost in the table counts as
      // hovered too.
      EXPECT_EQ(button.hovering(), c.hovered);
      // A lifted button is painted one pixel higher, so the sample point moves up with it.
      const int lift = button.lifted() ? 1 : 0;
      // 4 from the left is inside even the narrowest padding in use, 8, so the label can't cover
      // the sample.
      const QPoint sample(4, static_cast<int>(button.pillRect().center().y()) - lift);
      EXPECT_TRUE(colorNear(pixelAt(button, sample), c.expected()));
    }
  }
}

// Each row that isn't lifted breaks one of the conditions in the name while the button is
// otherwise ready, so a condition that is dropped makes its own row fail.
TEST(StudioControlsTests, ButtonLiftsOnlyWhenHoveredEnabledReleasedAndNotGhost) {
  struct Case {
    const char* name;
    Kind kind;
    bool hovered;
    bool enabled;
    bool pressed;
    bool lifted;
  };
  const Case cases[] = {
      {"glass hovered", Kind::glass, true, true, false, true},
      {"glass at rest", Kind::glass, false, true, false, false},
      {"ghost hovered", Kind::ghost, true, true, false, false},
      {"disabled hovered", Kind::primary, true, false, false, false},
      {"pressed hovered", Kind::primary, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudioButton button(QStringLiteral("Stop"), {c.kind, Size::regular});
    button.setEnabled(c.enabled);
    grabbed(button);
    if (c.hovered) hoverOver(button);
    // Sets the pressed look without a real press, so no click is sent and the pointer stays where
    // it is.
    button.setDown(c.pressed);
    EXPECT_EQ(button.lifted(), c.lifted);
  }
  // Lifted, the primary pill's top row moves into the pixel above it.
  StudioButton primary(QStringLiteral("Stop"), {Kind::primary, Size::regular});
  const int x = grabbed(primary).width() / 2;
  // Row 0 is chrome above the pill. It is ground at rest, and the lift of one pixel brings the
  // pill into it.
  EXPECT_EQ(pixelAt(primary, {x, 0}), Studio::color(Studio::ground));
  hoverOver(primary);
  EXPECT_NE(pixelAt(primary, {x, 0}), Studio::color(Studio::ground));
}

// Follows a toggle from off to on in both appearances. The knob is 18 in a track of 22, which
// leaves a gap of 2 around it at either end.
TEST(StudioControlsTests, ToggleTrackKnobAndColours) {
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    SCOPED_TRACE(dark ? "dark" : "light");
    StudioToggle toggle(QStringLiteral("Stop servers left behind"));
    // Much wider than the switch, so the label and the switch lie well apart and a click at x 10
    // can only hit the label.
    toggle.resize(300, 30);
    EXPECT_EQ(toggle.trackRect().size(), QSizeF(36, 22));
    EXPECT_EQ(toggle.knobRect().size(), QSizeF(18, 18));
    const QRectF track = toggle.trackRect();
    EXPECT_EQ(toggle.knobRect().left(), track.left() + 2);
    // Off: the track is lineStrong over the ground, the knob pure white.
    const QPoint trackSample(static_cast<int>(track.right()) - 5, static_cast<int>(track.center().y()));
    EXPECT_TRUE(colorNear(pixelAt(toggle, trackSample), onGround(Studio::color(Studio::lineStrong))));
    EXPECT_TRUE(colorNear(pixelAt(toggle, toggle.knobRect().center().toPoint()), Qt::white));
    // A click on the label does nothing; a click on the switch flips it.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(10, 15));
    EXPECT_FALSE(toggle.isChecked());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, track.center().toPoint());
    EXPECT_TRUE(toggle.isChecked());
    // Read straight after the click with no waiting, so the knob has to be at its far end by then.
    EXPECT_EQ(toggle.knobRect().right(), track.right() - 2);
    // Now the knob covers 16 to 34, so the bare track is at the left, again 5 in from its end.
    const QPoint offSide(static_cast<int>(track.left()) + 5, static_cast<int>(track.center().y()));
    EXPECT_TRUE(colorNear(pixelAt(toggle, offSide), Studio::color(Studio::ink)));
    EXPECT_TRUE(colorNear(pixelAt(toggle, toggle.knobRect().center().toPoint()), Studio::color(Studio::ground)));
    EXPECT_EQ(toggle.accessibleDescription(), "On");
  }
}

// Tab onto a control rings it in the focus token; a click focuses it too and
// shows no ring.
TEST(StudioControlsTests, KeyboardFocusDrawsTheRingAndAClickDoesNot) {
  // Each row makes one kind of control and names a spot on it that the ring covers. The spot has
  // to be given for each kind, since some ring the whole widget and others only a part, such as
  // the switch, one tab or the box.
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    // A pixel the ring covers, in the control's coordinates.
    std::function<QPoint(QWidget&)> onRing;
  };
  // Gives a function that is called later with the finished control, because the width is known
  // only after the control has been placed. The row is copied into it.
  const auto middleOfTop = [](int y) {
    return [y](QWidget& control) {
      return QPoint(control.width() / 2, y);
    };
  };
  const Case cases[] = {
      {"button",
       [](QWidget* parent) {
         return new StudioButton(QStringLiteral("Stop"), {Kind::glass, Size::regular}, parent);
       },
       middleOfTop(StudioButton::chrome.top() + 1)},
      {"filter pill",
       [](QWidget* parent) {
         return new FilterPill(
             QStringLiteral("Protected"), 2, false, {}, [] {}, parent);
       },
       middleOfTop(1)},
      {"toggle", [](QWidget* parent) { return new StudioToggle(QStringLiteral("Launch at login"), parent); },
       [](QWidget& control) {
         // The cast holds because the same row's make built this very type; the two functions of a
         // row have to be changed together.
         const QRectF track = static_cast<StudioToggle&>(control).trackRect();
         return QPoint(static_cast<int>(track.right()) - 1, static_cast<int>(track.center().y()));
       }},
      {"tabs",
       [](QWidget* parent) {
         return new StudioTabs({{1, QStringLiteral("Servers")}, {2, QStringLiteral("Ports")}}, 1, parent);
       },
       [](QWidget& control) {
         // The 1 passed above is a tab's value and not its index: it selects "Servers", the tab at
         // index 0, whose rectangle is asked for here.
         const QRectF tab = static_cast<StudioTabs&>(control).tabRect(0);
         return QPoint(static_cast<int>(tab.center().x()), static_cast<int>(tab.top()) + 1);
       }},
      {"check box", [](QWidget* parent) { return new StudioCheckbox(QStringLiteral("Include caches"), parent); },
       [](QWidget& control) {
         const QRectF box = static_cast<StudioCheckbox&>(control).boxRect();
         // 2 above the box, so the ring is expected around it and not on it.
         return QPoint(static_cast<int>(box.center().x()), static_cast<int>(box.top()) - 2);
       }},
      {"mini row",
       [](QWidget* parent) {
         return new MiniRow(
             QStringLiteral("api"), QStringLiteral("3"), [] {}, nullptr, parent);
       },
       middleOfTop(1)},
  };
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? ", dark" : ", light"));
      QWidget window;
      // Qt treats the window as shown, so focus and painting work, but nothing appears on the
      // screen.
      window.setAttribute(Qt::WA_DontShowOnScreen);
      // Made before the control so that it comes first in the Tab order, and one Tab from here
      // lands on the control.
      auto* before = new QLineEdit(&window);
      QWidget* control = c.make(&window);
      // At least 160 wide, so that controls with a short hint still have room between their parts.
      control->setGeometry(QRect(QPoint(10, 40), control->sizeHint().expandedTo(QSize(160, 0))));
      window.resize(300, 120);
      window.show();
      QApplication::setActiveWindow(&window);
      before->setFocus();
      QTest::keyClick(before, Qt::Key_Tab);
      ASSERT_TRUE(control->hasFocus());
      const QPoint ring = c.onRing(*control);
      EXPECT_TRUE(colorNear(pixelAt(*control, ring), Studio::color(FocusRing::token), 12));

      // Takes the focus away first. Otherwise the control would still hold it from the Tab, and
      // the click would have no change of focus to cause.
      before->setFocus();
      QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
      ASSERT_TRUE(control->hasFocus());
      // The tolerance is wider here than the 12 above, which makes the check stricter: the pixel
      // must be clearly different from the ring's colour and not just a shade off it.
      EXPECT_FALSE(colorNear(pixelAt(*control, ring), Studio::color(FocusRing::token), 40));
    }
  }
}

// Whatever is written ends up between the bounds, whether it comes from typing or from the
// buttons. Text that isn't a number is dropped and the old value put back, while a number too long
// for 64 bits goes to the bound on its own side.
TEST(StudioControlsTests, StepperClampsEveryWriteAndNamesItsUnit) {
  const StepperUnit days{QStringLiteral("day"), QStringLiteral("days")};
  struct Case {
    const char* name;
    std::int64_t value;
    std::int64_t lower;
    std::int64_t upper;
    const char* typed;  // nothing: press plus, then minus
    std::int64_t stored;
  };
  // 45 in a range of 1 to 30 is stored as 30, and -3 as 1. In the last row the value starts one
  // below the largest 64-bit number: plus takes it to the top and minus brings it back, with no
  // overflow on the way.
  const Case cases[] = {
      {"typed above the range", 5, 1, 30, "45", 30},
      {"typed below the range", 5, 1, 30, "-3", 1},
      {"typed inside", 5, 1, 30, "12", 12},
      {"typed past 64 bits", 5, 1, 30, "99999999999999999999999", 30},
      {"typed past 64 bits, negative", 5, 1, 30, "-99999999999999999999999", 1},
      {"not a number keeps the value", 5, 1, 30, "soon", 5},
      {"at the 64-bit top", std::numeric_limits<std::int64_t>::max() - 1, 0, std::numeric_limits<std::int64_t>::max(),
       "", std::numeric_limits<std::int64_t>::max() - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudioStepper stepper(c.value, c.lower, c.upper, days);
    QSignalSpy written(&stepper, &StudioStepper::valueChanged);
    if (std::string(c.typed).empty()) {
      stepper.stepUp();
      stepper.stepDown();
    } else {
      stepper.field()->setText(QString::fromLatin1(c.typed));
      // Setting the text from code doesn't send this signal, so the test sends it to stand for the
      // user finishing the edit.
      emit stepper.field()->editingFinished();
    }
    EXPECT_EQ(stepper.value(), c.stored);
    // The field must show the stored value afterwards, so "45" is rewritten as "30" and "soon" as
    // "5".
    EXPECT_EQ(stepper.field()->text(), QString::number(static_cast<qlonglong>(c.stored)));
  }
  // The buttons stop at the bounds; a range of one number disables both.
  StudioStepper stepper(1, 1, 3, days);
  EXPECT_FALSE(stepper.minusButton()->isEnabled());
  EXPECT_TRUE(stepper.plusButton()->isEnabled());
  // From 1 the first two steps reach 3, and the third, past the bound, changes nothing.
  stepper.stepUp();
  stepper.stepUp();
  stepper.stepUp();
  EXPECT_EQ(stepper.value(), 3);
  EXPECT_FALSE(stepper.plusButton()->isEnabled());
  StudioStepper single(5, 5, 5, days);
  EXPECT_FALSE(single.minusButton()->isEnabled());
  EXPECT_FALSE(single.plusButton()->isEnabled());
  // A value the caller set outside the range shows as it is until a write.
  StudioStepper outside(40, 1, 30, days);
  EXPECT_EQ(outside.field()->text(), "40");
  // The value is brought into the range first and stepped after: 40 becomes 30, then 29. Stepping
  // first would give 39, and clamping that would end at 30.
  outside.stepDown();
  EXPECT_EQ(outside.value(), 29);
}

// The singular is used for exactly 1. Zero, -1 and 11 all take the plural, so neither the sign nor
// the last digit plays a part.
TEST(StudioControlsTests, StepperUnitWordAndTooltip) {
  const StepperUnit days{QStringLiteral("day"), QStringLiteral("days")};
  struct Case {
    std::int64_t value;
    const char* word;
  };
  for (const Case& c : {Case{1, "day"}, Case{0, "days"}, Case{2, "days"}, Case{-1, "days"}, Case{11, "days"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(unitWord(c.value, days), c.word);
    // The lower bound is -5 so that each value in the table is inside the range and shows as it
    // is.
    StudioStepper stepper(c.value, -5, 30, days);
    EXPECT_EQ(stepper.unitText(), c.word);
  }
  StudioStepper stepper(1, 1, 30, days);
  // The tooltip names the range and not the value, so it says "days" although the value is 1.
  EXPECT_EQ(stepper.field()->toolTip(), "1 to 30 days");
  EXPECT_EQ(stepperTooltip(-2, 7, {QStringLiteral("hour"), QStringLiteral("hours")}), "-2 to 7 hours");
}

// Selection goes by a tab's value while the rectangles go by its index. The two are the same for
// these options, which is why tabRect(2) belongs to the tab with value 2.
TEST(StudioControlsTests, TabsPillFollowsTheSelection) {
  const QList<TabOption> options{
      {0, QStringLiteral("7 days")}, {1, QStringLiteral("30 days")}, {2, QStringLiteral("All time")}};
  StudioTabs tabs(options, 1);
  grabbed(tabs);
  // A pill of 28 with an inset of 3 above and below, 34 in all. The same inset comes before the
  // first tab.
  EXPECT_EQ(tabs.sizeHint().height(), 28 + 2 * 3);
  EXPECT_EQ(tabs.tabRect(0).left(), 3);
  // These are QRectF rectangles, whose right edge is left plus width, so the 2 is the true gap
  // between two tabs.
  EXPECT_EQ(tabs.tabRect(1).left(), tabs.tabRect(0).right() + 2);
  EXPECT_EQ(tabs.pillRect(), tabs.tabRect(1));
  EXPECT_EQ(tabs.pillRect().height(), 28);
  // The selected title is ink, the others ink3; the pill is Studio.selected.
  EXPECT_TRUE(colorNear(pixelAt(tabs, (tabs.tabRect(1).topLeft() + QPointF(4, 14)).toPoint()),
                        onGround(Studio::color(Studio::selected))));

  QSignalSpy changed(&tabs, &StudioTabs::selectionChanged);
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center().toPoint());
  EXPECT_EQ(tabs.selection(), 2);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(tabs.pillRect(), tabs.tabRect(2));
  // Clicking the selected tab sets the same value again.
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center().toPoint());
  // The signal tells of a choice and not of a change, so a listener must be ready to get the same
  // value twice.
  EXPECT_EQ(changed.count(), 2);

  // A value that no tab has is accepted, but nothing is selected then: there is no index and the
  // pill is empty.
  tabs.setSelection(42);
  EXPECT_FALSE(tabs.selectedIndex());
  EXPECT_TRUE(tabs.pillRect().isEmpty());
}

// The tabs are painted, so assistive tools (and the end-to-end tour) find
// each as an accessible page tab with its title, its place on the screen and
// its selection, and press it through its action.
TEST(StudioControlsTests, TabsAreAccessiblePageTabs) {
  const QList<TabOption> options{
      {0, QStringLiteral("Live")}, {1, QStringLiteral("Usage")}, {2, QStringLiteral("Search")}};
  StudioTabs tabs(options, 0);
  tabs.show();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&tabs);
  // Stops the test here, since the lines below would follow a null pointer.
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::PageTabList);
  ASSERT_EQ(bar->childCount(), 3);
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    QAccessibleInterface* tab = bar->child(index);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), options[index].title);
    EXPECT_EQ(tab->state().selected, index == 0);
    // Tabs are laid out in fractions of a pixel and assistive tools want whole ones, so the
    // rectangle is widened outwards to whole pixels and its corner then moved to screen
    // coordinates.
    EXPECT_EQ(tab->rect(), QRect(tabs.mapToGlobal(tabs.tabRect(index).toAlignedRect().topLeft()),
                                 tabs.tabRect(index).toAlignedRect().size()));
    EXPECT_EQ(tab->parent(), bar);
    EXPECT_EQ(bar->indexOfChild(tab), index);
  }
  const QPoint usage = tabs.mapToGlobal(tabs.tabRect(1).center().toPoint());
  EXPECT_EQ(bar->childAt(usage.x(), usage.y()), bar->child(1)) << "a point finds the tab drawn there";
  QSignalSpy changed(&tabs, &StudioTabs::selectionChanged);
  // Pressing through the interface has to take the same way as a click: it moves the selection and
  // sends the signal once.
  bar->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tabs.selection(), 2);
  EXPECT_EQ(changed.count(), 1);
  // The children from before the press are asked again and must give the new state, not one
  // remembered from when they were made.
  EXPECT_TRUE(bar->child(2)->state().selected);
  EXPECT_FALSE(bar->child(0)->state().selected);
}

// The toggle's spring (0.3 s, damping 0.7) overshoots by about 4.6 %, the tab
// pill's (0.3 s, 0.85) by about 0.6 %; both settle at their target.
TEST(StudioControlsTests, SpringsOvershootAsTheirDampingSays) {
  struct Case {
    const char* name;
    Spring spring;
    double overshoot;
  };
  // The figures agree with the usual formula for a damped spring, exp(-pi * d / sqrt(1 - d * d)):
  // a damping of 0.7 gives about 0.046 and 0.85 about 0.0063.
  for (const Case& c : {Case{"toggle", toggleSpring, 0.046}, Case{"tabs", tabSpring, 0.0063}}) {
    SCOPED_TRACE(c.name);
    const double settle = springMilliseconds(c.spring) / 1000.0;
    double peak = 0;
    // Samples the position every millisecond up to the settling time. The target is 1, so whatever
    // the peak has above 1 is the overshoot.
    for (double t = 0; t <= settle; t += 0.001) peak = std::max(peak, springPosition(c.spring, t));
    EXPECT_DOUBLE_EQ(springPosition(c.spring, 0), 0);
    EXPECT_NEAR(peak - 1, c.overshoot, 0.001);
    EXPECT_NEAR(springPosition(c.spring, settle), 1, 0.002);
    // The easing curve runs on progress from 0 to 1 and not on seconds, and its end must lie at
    // the target as well, or the animation would finish with a jump.
    EXPECT_NEAR(springCurve(c.spring).valueForProgress(1.0), 1, 0.002);
  }
}

// While a field is being edited, a press within 32 at the sides and 8 above
// and below keeps editing; beyond that, or with the right button, it ends.
TEST(StudioControlsTests, ClickOutsideEndsEditingOnlyBeyondTheMargin) {
  // Has to be in place before the clicks, as nothing else in this test would take the focus from
  // the field.
  EndEditingOnClickOutside::install();
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(400, 200);
  auto* field = new QLineEdit(&window);
  field->setGeometry(100, 80, 120, 24);
  window.show();
  QApplication::setActiveWindow(&window);
  struct Case {
    const char* name;
    QPoint offsetFromRightEdge;  // from the field's right edge, middle row
    Qt::MouseButton button;
    bool editing;
  };
  // The field ends at x 220 and y 104, so the area that keeps editing reaches to 252 and 112. A
  // click 30 to the right is at 250, inside; 40 is at 260, outside. 7 below is y 111, inside; 10
  // below is 114, outside.
  const Case cases[] = {
      {"30 to the right", {30, 0}, Qt::LeftButton, true},
      {"40 to the right", {40, 0}, Qt::LeftButton, false},
      {"7 below", {-60, 12 + 7}, Qt::LeftButton, true},
      {"10 below", {-60, 12 + 10}, Qt::LeftButton, false},
      {"right button 40 to the right", {40, 0}, Qt::RightButton, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases end the editing, so each starts by giving the focus back.
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // The field commits a changed text when editing ends.
    QTest::keyClicks(field, QStringLiteral("7"));
    // Made after the typing, so it counts only what the click brings about.
    QSignalSpy finished(field, &QLineEdit::editingFinished);
    // For whole-number rectangles topRight() is the last pixel inside, here x 219. Adding 1 gives
    // the first pixel past the field, and 12 down is the middle of its 24 rows.
    const QPoint point = field->geometry().topRight() + QPoint(1, 12) + c.offsetFromRightEdge;
    QTest::mouseClick(&window, c.button, {}, point);
    EXPECT_EQ(field->hasFocus(), c.editing);
    // Losing the focus is what makes a line edit finish, so the count is 1 when editing ends and 0
    // while it goes on.
    EXPECT_EQ(finished.count(), c.editing ? 0 : 1);
  }
  // 32 to each side and 8 above and below: the corner moves to (-32, -8), the width becomes 100 +
  // 64 = 164 and the height 20 + 16 = 36.
  EXPECT_EQ(EndEditingOnClickOutside::keepArea(QRect(0, 0, 100, 20)), QRect(-32, -8, 164, 36));
}

// Feeds markup into the title, message and lines and expects each back as typed. Only
// setMessageWithCodeSpans may style, and there nothing but the text between backticks; emphasis
// and links stay as written.
TEST(StudioDialogTests, EveryTextIsPlainAndOnlyCodeSpansAreStyled) {
  QWidget window;
  StudioDialog dialog(&window);
  const QString title = "Run <b>npx</b>?";
  const QString message = "<i>x</i><!-- hidden";
  dialog.setTitle(title);
  dialog.setMessage(message);
  // The first and third lines are the same on purpose: both must be kept, in their places.
  dialog.setLines({"'<b>npx</b>' -y 'x<!--'", "sh -c 'echo >> MARKER'", "'<b>npx</b>' -y 'x<!--'"});
  EXPECT_EQ(dialog.title(), title);
  EXPECT_EQ(dialog.windowTitle(), title);
  EXPECT_EQ(dialog.accessibleName(), title);
  EXPECT_EQ(dialog.message(), message);
  EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
  QStringList shown;
  for (StudioText* text : dialog.findChildren<StudioText*>()) shown << text->text();
  // The list also shows the order, title before message, and that no other StudioText is in the
  // dialog.
  EXPECT_EQ(shown, (QStringList{title, message})) << "the title inside the dialog";
  EXPECT_EQ(dialog.lines().size(), 3) << "lines never merged";
  EXPECT_EQ(dialog.linesView()->accessibleName(),
            "'<b>npx</b>' -y 'x<!--'\nsh -c 'echo >> MARKER'\n'<b>npx</b>' -y 'x<!--'");
  // A new line would make one entry look like two, and U+202E turns the direction of the text
  // after it, so the letters would be read in another order. Each is replaced by U+FFFD, which
  // leaves a visible mark where it stood.
  dialog.setLines({"a\nb\u202Ec"});
  EXPECT_EQ(dialog.linesView()->accessibleName(), "a\uFFFDb\uFFFDc") << "a line stays one line, in order";
  for (QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_TRUE(label->isHidden());

  dialog.setMessageWithCodeSpans("Run `<b>codex</b> mcp add` then *this* [link](https://evil.example) <!--");
  // message() returns the source with its backticks, not the HTML that was made from it.
  EXPECT_EQ(dialog.message(), "Run `<b>codex</b> mcp add` then *this* [link](https://evil.example) <!--");
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  const QString html = labels[0]->text();
  // What is inside the backticks is escaped before it is wrapped, so the tags in it show as text
  // within the code span.
  EXPECT_TRUE(html.contains("<code>&lt;b&gt;codex&lt;/b&gt; mcp add</code>")) << html.toStdString();
  EXPECT_TRUE(html.contains("*this* [link](https://evil.example) &lt;!--")) << html.toStdString();
  // The address may be there as text, but with no href and no interaction it can't be followed.
  EXPECT_FALSE(html.contains("href")) << "no links";
  EXPECT_FALSE(labels[0]->openExternalLinks());
  EXPECT_EQ(labels[0]->textInteractionFlags(), Qt::NoTextInteraction);
}

// Tries each way out of a dialog on a new one. Return, Escape and closing must all come out as
// Cancel, and only a click on the confirming button accepts.
TEST(StudioDialogTests, TheDefaultButtonTakesReturnAndCancelTakesEscapeAndClosing) {
  QWidget window;
  window.show();
  struct Way {
    const char* name;
    std::function<void(StudioDialog&)> act;
    bool confirms;
  };
  const Way ways[] = {
      {"Return on the default Cancel", [](StudioDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, false},
      {"Escape", [](StudioDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
      {"closing the window", [](StudioDialog& d) { d.close(); }, false},
      {"the confirming button", [](StudioDialog& d) { d.button(StudioDialog::Role::destructive)->click(); }, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    StudioDialog dialog(&window);
    dialog.setTitle("Stop 2 servers?");
    QAbstractButton* stop = dialog.addButton("Stop 2 Servers", StudioDialog::Role::destructive);
    QAbstractButton* cancel = dialog.addButton("Cancel", StudioDialog::Role::cancel);
    // Cancel is made the default although the confirming button was added first, so neither the
    // order nor the role decides what Return does.
    dialog.setDefaultButton(cancel);
    EXPECT_EQ(dialog.escapeButton(), cancel);
    EXPECT_EQ(stop->accessibleName(), "Stop 2 Servers");
    // The look follows the default and not the role: Cancel is drawn primary here and the
    // destructive button stays glass.
    EXPECT_EQ(static_cast<StudioButton*>(cancel)->studioStyle().kind, Kind::primary) << "the default is drawn primary";
    EXPECT_EQ(static_cast<StudioButton*>(stop)->studioStyle().kind, Kind::glass);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() returns at once, unlike exec(), so the next line can act on the dialog while it is
    // up.
    dialog.open();
    way.act(dialog);
    ASSERT_EQ(finished.size(), 1);
    // Escape and closing press no button, yet clickedButton() names Cancel, so a caller can
    // compare with the confirming button and needs no case for null.
    EXPECT_EQ(dialog.clickedButton(), way.confirms ? stop : cancel);
    EXPECT_EQ(dialog.result(), way.confirms ? QDialog::Accepted : QDialog::Rejected);
  }

  // Screen readers (and the tour, through AT-SPI) find it as an alert with
  // its title and its buttons, as they found the stock message box.
  {
    StudioDialog dialog(&window);
    dialog.setTitle("Stop the server left behind?");
    dialog.setMessage("Only servers whose session or terminal has ended.");
    QAbstractButton* stop = dialog.addButton("Stop It", StudioDialog::Role::destructive);
    dialog.addButton("Cancel", StudioDialog::Role::cancel);
    dialog.open();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::AlertMessage);
    EXPECT_EQ(face->text(QAccessible::Name), "Stop the server left behind?");
    EXPECT_EQ(face->text(QAccessible::Description), "Only servers whose session or terminal has ended.");
    QAccessibleInterface* stopFace = QAccessible::queryAccessibleInterface(stop);
    ASSERT_NE(stopFace, nullptr);
    bool found = false;
    // Climbs from the button through its parents, since layers may lie between it and the dialog.
    // The walk ends at null, and the flag keeps a match found lower down.
    for (QAccessibleInterface* part = stopFace; part; part = part->parent()) found = found || part == face;
    EXPECT_TRUE(found) << "the button is inside the alert";
    EXPECT_EQ(stopFace->role(), QAccessible::Button);
    // Ends this dialog before its block does, so the alert below is opened with no other in front
    // of it.
    dialog.reject();
  }

  // An alert's one button is both the default and the escape.
  StudioDialog alert(&window);
  alert.setTitle("Something went wrong");
  // No default is set here, yet Return must press this button: the only button serves both keys.
  QAbstractButton* ok = alert.addButton("OK", StudioDialog::Role::cancel);
  EXPECT_EQ(alert.escapeButton(), ok);
  QSignalSpy finished(&alert, &QDialog::finished);
  alert.open();
  QTest::keyClick(&alert, Qt::Key_Return);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(alert.clickedButton(), ok);
}

// A window that Tabs in reading order, as the app's windows do.
class ReadingWindow final : public QWidget {
 protected:
  // Qt calls this for Tab with true and for Backtab with false, and a child passes the request up
  // to its window, so one override covers all the controls in it.
  bool focusNextPrevChild(bool next) override { return focusInReadingOrder(*this, next); }
};

// Tab goes as the layouts place the controls, not in the order they were
// made: a row put above the others after them, a banner laid over the top
// outside the layout (before them), hidden and disabled ones passed over, and
// round from the last to the first both ways.
TEST(StudioControlsTests, TabFollowsTheLayoutsNotTheOrderControlsWereMade) {
  // The buttons are deliberately made out of order: second, hidden, disabled, fourth, third,
  // first, banner. Qt's own Tab chain follows that order, so the walk below can only come out
  // right if the layouts are read.
  ReadingWindow window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  auto* column = new QVBoxLayout(&window);
  const auto button = [&](const char* name) {
    auto* made = new QPushButton(QString::fromLatin1(name), &window);
    // Set explicitly because on some platforms a button doesn't take the focus by Tab unless told
    // to.
    made->setFocusPolicy(Qt::StrongFocus);
    return made;
  };
  QPushButton* second = button("second");
  QPushButton* hidden = button("hidden");
  QPushButton* disabled = button("disabled");
  auto* row = new QHBoxLayout;
  QPushButton* fourth = button("fourth");
  QPushButton* third = button("third");
  row->addWidget(third);
  row->addWidget(fourth);
  column->addWidget(second);
  column->addWidget(hidden);
  column->addWidget(disabled);
  column->addLayout(row);
  // Put in at index 0 after the others were placed, so it must come before "second" although it
  // was made later.
  column->insertWidget(0, button("first"));
  // Belongs to no layout, so only its place at the top left corner can put it before "first".
  button("banner")->move(0, 0);
  hidden->hide();
  disabled->setEnabled(false);
  window.resize(300, 300);
  window.show();
  QApplication::setActiveWindow(&window);
  second->setFocus();

  const auto walk = [](Qt::Key key, int steps) {
    QStringList visited;
    for (int step = 0; step < steps; ++step) {
      // Each key goes to whatever has the focus at that moment, so every step starts where the one
      // before it ended.
      QTest::keyClick(QApplication::focusWidget(), key);
      auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
      // A "?" stands for focus on something that isn't a button, so a wrong step shows up in the
      // compared list and doesn't crash the walk.
      visited << (focused ? focused->text() : QStringLiteral("?"));
    }
    return visited;
  };
  // Five steps for the five buttons that can take the focus make a full round from "second" back
  // to itself. The walk back therefore starts from "second" as well and passes over the top to
  // "fourth".
  EXPECT_EQ(walk(Qt::Key_Tab, 5), (QStringList{"third", "fourth", "banner", "first", "second"}));
  EXPECT_EQ(walk(Qt::Key_Backtab, 3), (QStringList{"first", "banner", "fourth"}));
}

// Return and Enter run a focused button, row or pill as Space does, once
// however long the key is held; in a dialog the key is the dialog's, for its
// default button, never the focused control's.
TEST(StudioControlsTests, ReturnRunsTheFocusedButtonOutsideDialogs) {
  // The controls share QAbstractButton, so one connection to clicked counts them all alike,
  // whatever action they were given.
  struct Case {
    const char* name;
    std::function<QAbstractButton*(QWidget*)> make;
  };
  const Case cases[] = {
      {"button",
       [](QWidget* parent) {
         return new StudioButton(QStringLiteral("Stop"), {}, parent);
       }},
      {"filter pill",
       [](QWidget* parent) {
         return new FilterPill(
             QStringLiteral("Protected"), 2, false, {}, [] {}, parent);
       }},
      {"mini row",
       [](QWidget* parent) {
         return new MiniRow(
             QStringLiteral("api"), QStringLiteral("3"), [] {}, nullptr, parent);
       }},
  };
  for (const Case& c : cases) {
    // The same keys go to the same control in a plain window and in a QDialog, so the kind of
    // window is the only difference between the two counts.
    for (const bool inDialog : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inDialog ? " in a dialog" : " in a window"));
      std::unique_ptr<QWidget> window = inDialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
      window->setAttribute(Qt::WA_DontShowOnScreen);
      QAbstractButton* control = c.make(window.get());
      control->setFocusPolicy(Qt::StrongFocus);
      int clicks = 0;
      QObject::connect(control, &QAbstractButton::clicked, [&clicks] { ++clicks; });
      // A shortcut of the window for the same key answers only where no
      // focused button takes it.
      int shortcuts = 0;
      // Shows who got the key. It counts only when the focused control leaves the key alone, so
      // clicks and shortcuts must never both be above zero.
      auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), window.get());
      QObject::connect(shortcut, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
      window->show();
      QApplication::setActiveWindow(window.get());
      control->setFocus();
      QTest::keyClick(control, Qt::Key_Return);
      QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
      // Press and release are sent apart so that the repeat can come between them, as it does when
      // a key is held down.
      QTest::keyPress(control, Qt::Key_Return, Qt::NoModifier);
      // The last argument marks the event as an automatic repeat, which must not run the button
      // again.
      QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(control, &held);
      QTest::keyRelease(control, Qt::Key_Return, Qt::NoModifier);
      QTest::keyClick(control, Qt::Key_Return, Qt::ControlModifier);
      // In a window the three clicks are Return, keypad Enter and the press that is then held. The
      // repeat and Ctrl+Return add none.
      EXPECT_EQ(clicks, inDialog ? 0 : 3);
      // In a dialog the control takes none of these keys, which is what leaves them free for
      // others such as this shortcut.
      EXPECT_EQ(shortcuts, inDialog ? 3 : 0);
    }
  }
}

}  // namespace
}  // namespace lanternwick
