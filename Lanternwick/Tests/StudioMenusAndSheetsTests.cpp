/*
 * Drives a checkbox, a menu, a sheet and widgets with an accessible description through synthetic
 * keys and clicks, then looks at their state, their painted pixels and what Qt's accessibility
 * interfaces answer. Colour checks grab the widget and compare single pixels with design tokens,
 * blended over the surface behind them where the token is translucent. Tests that choose light or
 * dark use a scoped switch that returns to light, so the next test starts from light.
 * Accessibility tests keep one interface and read it again after a change, which shows that
 * answers come from the live widget.
 */
#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioSheet.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace lanternwick {
namespace {

// colorNear compares alpha too, so a translucent token has to be laid over the ground before it
// can match a painted pixel.
QColor onGround(const QColor& colour) { return Studio::over(colour, Studio::color(Studio::ground)); }

TEST(StudioCheckboxTests, SpaceAndClicksFlipItWhileEnabled) {
  QWidget window;
  auto* box = new StudioCheckbox("Include first saved copies", &window);
  box->resize(box->sizeHint());
  window.show();
  QSignalSpy toggled(box, &QAbstractButton::toggled);
  box->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_TRUE(box->isChecked());
  // The label answers a click as the box does.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
  EXPECT_FALSE(box->isChecked());
  // One signal for each flip: Space turned the box on, the click on its label turned it off.
  EXPECT_EQ(toggled.size(), 2);
  box->setEnabled(false);
  QTest::mouseClick(box, Qt::LeftButton, {}, box->boxRect().center().toPoint());
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_FALSE(box->isChecked());
}

TEST(StudioCheckboxTests, ScreenReadersSeeACheckBoxWithItsLabelAndState) {
  StudioCheckbox box("Delete the stale worktrees");
  // Qt makes the interface on the first query and keeps it in its own cache, so the test must not
  // delete it.
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&box);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role(), QAccessible::CheckBox);
  EXPECT_EQ(element->text(QAccessible::Name), "Delete the stale worktrees");
  EXPECT_TRUE(element->state().checkable);
  EXPECT_FALSE(element->state().checked);
  // The interface fetched earlier is read again, so the checked state has to come from the box at
  // the time of asking.
  box.setChecked(true);
  EXPECT_TRUE(element->state().checked);
}

TEST(StudioCheckboxTests, KeyboardFocusShowsARingAndDisabledDrawsFainter) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Declared before the window, so the return to light happens after the window is destroyed.
    ScopedAppearance appearance(dark);
    QWidget window;
    auto* box = new StudioCheckbox("Confirm", &window);
    box->resize(box->sizeHint());
    window.show();
    const QRectF square = box->boxRect();
    // Two pixels left of the box's edge at mid-height: outside the square, where only a focus ring
    // changes the ground colour.
    const QPoint ring(static_cast<int>(square.left()) - 2, static_cast<int>(square.center().y()));
    const QPoint inside(static_cast<int>(square.center().x()), static_cast<int>(square.center().y()));
    EXPECT_TRUE(colorNear(pixelAt(*box, ring), Studio::color(Studio::ground))) << "no ring without focus";
    box->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(colorNear(pixelAt(*box, ring), Studio::color(Studio::ground))) << "a click shows no ring";
    // Qt ignores setFocus on a widget that already has focus, so it is dropped first; otherwise
    // the Tab reason would not reach the box.
    box->clearFocus();
    box->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(colorNear(pixelAt(*box, ring), Studio::color(FocusRing::token), 3));
    box->setChecked(true);
    // Seven pixels left of the centre, a checked box is expected to show its plain ink fill.
    EXPECT_TRUE(colorNear(pixelAt(*box, inside + QPoint(-7, 0)), Studio::color(Studio::ink)));
    box->setEnabled(false);
    EXPECT_TRUE(colorNear(pixelAt(*box, inside + QPoint(-7, 0)), onGround(Studio::color(Studio::ink, 0.45)), 3));
  }
}

TEST(StudioMenuTests, ArrowKeysAndReturnChooseAnItemAndDisabledOnesAreSkipped) {
  StudioMenu menu;
  QAction* reveal = menu.addAction("Show in Folder");
  QAction* disabled = menu.addAction("Open in Terminal");
  disabled->setEnabled(false);
  menu.addSeparator();
  QAction* copy = menu.addAction("Copy Path");
  QSignalSpy chosen(&menu, &QMenu::triggered);
  // popup returns at once, where exec would run its own event loop until the menu closed and the
  // test could not send keys.
  menu.popup(QPoint(0, 0));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  QTest::keyClick(&menu, Qt::Key_Down);
  EXPECT_EQ(menu.activeAction(), reveal);
  // Qt leaves it to the style whether the arrow keys stop on a disabled item, so this pins down
  // what StudioMenu does.
  QTest::keyClick(&menu, Qt::Key_Down);
  EXPECT_EQ(menu.activeAction(), copy) << "the disabled item and the separator are passed over";
  QTest::keyClick(&menu, Qt::Key_Return);
  // An assertion that ends the test, because front() on an empty spy below would be undefined.
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.front().front().value<QAction*>(), copy);
}

TEST(StudioMenuTests, TheActiveItemSitsOnAWashInsideAStrongLine) {
  ScopedAppearance dark(true);
  StudioMenu menu;
  QAction* reveal = menu.addAction("Show in Folder");
  menu.addAction("Copy Path");
  menu.resize(menu.sizeHint());
  const QColor panel = Studio::color(Studio::raised);
  const QRect first = menu.actionGeometry(reveal);
  // Near the item's right edge and clear of its text, so the pixel shows the background alone.
  const QPoint rightOfText(first.right() - 8, first.center().y());
  EXPECT_TRUE(colorNear(pixelAt(menu, rightOfText), panel));
  menu.setActiveAction(reveal);
  // The wash is ink at 9 percent over the raised panel, not over the ground, since the menu paints
  // its items on the panel.
  EXPECT_TRUE(colorNear(pixelAt(menu, rightOfText), Studio::over(Studio::color(Studio::ink, 0.09), panel)));
  EXPECT_TRUE(
      colorNear(pixelAt(menu, QPoint(0, menu.height() / 2)), Studio::over(Studio::color(Studio::lineStrong), panel)))
      << "a strong line around the panel";
}

TEST(StudioSheetTests, TitleBodyFooterAndEscapeRejects) {
  QWidget window;
  window.show();
  // Declared after the window and so destroyed before it; a parent destroyed first would try to
  // delete a sheet that lives on the stack.
  StudioSheet sheet("Recently cleaned", 400, &window);
  EXPECT_EQ(sheet.title(), "Recently cleaned");
  EXPECT_EQ(sheet.windowTitle(), "Recently cleaned");
  EXPECT_EQ(sheet.width(), 400);
  auto* note = new QLabel("What went to the Trash can be put back.");
  sheet.body()->addWidget(note);
  auto* done = new StudioButton("Done", {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular});
  QObject::connect(done, &QAbstractButton::clicked, &sheet, &QDialog::accept);
  sheet.addFooterButton(done);
  // The sheet becomes the button's parent and with that its owner, so the test does not delete it.
  EXPECT_EQ(done->parentWidget(), &sheet);
  QSignalSpy finished(&sheet, &QDialog::finished);
  // open shows the sheet and returns without waiting for an answer. The geometry checks come after
  // it because showing a widget is what activates its layout.
  sheet.open();
  EXPECT_LT(note->geometry().bottom(), done->geometry().top()) << "the footer sits under the body";
  EXPECT_GT(done->geometry().left(), sheet.width() / 2) << "buttons at the right";
  QTest::keyClick(&sheet, Qt::Key_Escape);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(sheet.result(), QDialog::Rejected);
  // The same sheet is opened a second time. Its result was Rejected before, so Accepted can only
  // come from the button's click.
  sheet.open();
  done->click();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(AccessibleElementTests, NameValueStateAndActionsAreReadFromTheWidgetWhenAsked) {
  QWidget row;
  auto* child = new QLabel("inner", &row);
  // The closures below capture these locals by reference, so assigning to a local changes what the
  // row says about itself.
  QString name = "Port 3000";
  bool selected = false;
  int stops = 0;
  setAccessibleElement(row,
                       {.role = QAccessible::ListItem,
                        .name = [&] { return name; },
                        .value = [&] { return selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"); },
                        .state =
                            [&](QAccessible::State& state) {
                              state.selectable = true;
                              state.selected = selected;
                            },
                        .actions = {{QStringLiteral("Stop"), [&] {
                                       ++stops;
                                     }}}});
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role(), QAccessible::ListItem);
  EXPECT_EQ(element->text(QAccessible::Name), "Port 3000");
  EXPECT_EQ(element->text(QAccessible::Value), "Not selected");
  EXPECT_FALSE(element->state().selected);
  // Nothing tells the interface about the change: the next read has to call the closures again to
  // get the new name and value.
  name = "Port 3001";
  selected = true;
  EXPECT_EQ(element->text(QAccessible::Name), "Port 3001");
  EXPECT_EQ(element->text(QAccessible::Value), "Selected");
  EXPECT_TRUE(element->state().selectable);
  EXPECT_TRUE(element->state().selected);
  EXPECT_EQ(element->childCount(), 0) << "one element: its child widgets are hidden";
  EXPECT_EQ(element->child(0), nullptr);
  QAccessibleActionInterface* actions = element->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames(), QStringList{"Stop"});
  EXPECT_EQ(actions->localizedActionDescription("Stop"), "Stop");
  actions->doAction("Stop");
  // "Open" is not among the row's actions, so it must do nothing; the count of 1 comes from "Stop"
  // alone.
  actions->doAction("Open");
  EXPECT_EQ(stops, 1);

  // A widget kept with its children, and one not described, are Qt's as before.
  QWidget window;
  new QLabel("inside", &window);
  // Only the role is given here. With keepsChildren the label still counts as a child, unlike the
  // label inside the row above.
  setAccessibleElement(window, {.role = QAccessible::Window, .keepsChildren = true});
  QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(&window);
  EXPECT_EQ(kept->role(), QAccessible::Window);
  EXPECT_EQ(kept->childCount(), 1);
  QLabel plain("plain");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::StaticText);
  (void)child;
}

// A row read as one element that shows its buttons: a reader going down from
// the row meets each button (one nested in holders too) and nothing else, and
// going up from a button comes back by the same way.
TEST(AccessibleElementTests, ARowShowingItsControlsHasItsButtonsAsItsOnlyChildren) {
  QWidget row;
  setAccessibleElement(row, {.role = QAccessible::ListItem,
                             .name = [] { return QStringLiteral("Port 3000, node server.js"); },
                             .showsControls = true});
  new QLabel("node server.js", &row);
  auto* stop = new StudioButton("Stop", {}, &row);
  // The second button sits two holders deep (row, slot, holder, button), and each holder also has
  // to appear on the way down.
  auto* slot = new QWidget(&row);
  auto* holder = new QWidget(slot);
  new QLabel("Protected", holder);
  // The button has no text, so the name a reader hears has to come from its accessible name.
  auto* open = new StudioButton(QString(), {}, holder);
  open->setAccessibleName("Open in browser");
  // This branch holds no button, so it is left out of the row's children until one is added near
  // the end.
  auto* texts = new QWidget(&row);
  new QLabel("12m", texts);

  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
  ASSERT_EQ(element->childCount(), 2) << "the Stop button and the holders of the other";
  EXPECT_EQ(element->child(0)->object(), stop);
  EXPECT_EQ(element->child(0)->text(QAccessible::Name), "Stop");
  EXPECT_EQ(element->text(QAccessible::Name), "Port 3000, node server.js") << "still read as one";
  QAccessibleInterface* passage = element->child(1);
  ASSERT_EQ(passage->childCount(), 1);
  ASSERT_EQ(passage->child(0)->childCount(), 1) << "the holder shows its button, not its label";
  EXPECT_EQ(passage->child(0)->child(0)->text(QAccessible::Name), "Open in browser");
  // Climbs from each button to the row and checks every step from both sides: the parent must also
  // list the child. Stop takes one step, the nested button three (holder, slot, row).
  for (QWidget* button : {static_cast<QWidget*>(stop), static_cast<QWidget*>(open)}) {
    SCOPED_TRACE(button->accessibleName().toStdString());
    QAccessibleInterface* at = QAccessible::queryAccessibleInterface(button);
    while (at->object() != &row) {
      QAccessibleInterface* parent = at->parent();
      ASSERT_NE(parent, nullptr);
      EXPECT_GE(parent->indexOfChild(at), 0) << "a child of its parent";
      at = parent;
    }
  }

  // The new button makes its holder the row's third child; deleting the button makes that holder
  // drop out again, back to 2.
  auto* later = new StudioButton("Show folder", {}, texts);
  EXPECT_EQ(element->childCount(), 3) << "a button added later is followed";
  delete later;
  EXPECT_EQ(element->childCount(), 2);
}

}  // namespace
}  // namespace lanternwick
