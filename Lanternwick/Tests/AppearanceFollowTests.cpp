/*
 * Checks that design system widgets look up their colours when they paint, not when they are made.
 * The first test finds a pixel that shows a token in the light picture, switches the appearance
 * and reads the same pixel of the same widget again. The second feeds that check a widget that
 * stores its colour, to prove the check can fail. The third compares whole pictures, also with a
 * widget made in dark. The appearance is state shared by every widget, so each round sets light
 * before it makes its widget and holds dark in a scoped object.
 */
#include "Lanternwick/DesignSystem/CardSectionHeader.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/RoundCheckbox.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StatusPill.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioSheet.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioStepper.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioToggle.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Overview/OverviewCards.hpp"
#include "Lanternwick/Screens/Overview/SummaryCard.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// A token as it shows over what is under it.
QColor shown(const StudioToken& token, const StudioToken& under, bool dark) {
  // Both tokens are resolved for the appearance passed in, not the current one, so the light value
  // can still be worked out while dark is showing.
  return Studio::over(Studio::resolve(token, dark), Studio::resolve(under, dark));
}

// The pixel of the image that shows the colour with the most neighbours
// showing it too, so an edge or a glyph's smoothed rim that happens to match
// is passed over for the inside of the shape; none unless two neighbours do.
std::optional<QPoint> insideOf(const QImage& picture, const QColor& color) {
  // The scan lines below are read as QRgb, which holds for this 32-bit format and not for whatever
  // format the picture came in.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int width = image.width(), height = image.height();
  // One flag per pixel, row after row: (x, y) is at y * width + x. The cast comes before the
  // multiplication so the product is not worked out in int.
  std::vector<bool> matching(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = line[x];
      // One step of difference is let through per channel, for rounding in the blending: a red of
      // 200 matches 199 to 201. Alpha has to match as well.
      matching[static_cast<std::size_t>(y) * width + x] =
          std::abs(qRed(pixel) - color.red()) <= 1 && std::abs(qGreen(pixel) - color.green()) <= 1 &&
          std::abs(qBlue(pixel) - color.blue()) <= 1 && std::abs(qAlpha(pixel) - color.alpha()) <= 1;
    }
  }
  const auto matches = [&](int x, int y) {
    // The bounds are tested before the lookup, so a neighbour past the edge counts as no match and
    // is never read.
    return x >= 0 && y >= 0 && x < width && y < height && matching[static_cast<std::size_t>(y) * width + x];
  };
  std::optional<QPoint> best;
  // Starting from 1 with a strict comparison asks for two matching neighbours at least. In a solid
  // 3 by 3 block the corner counts 3, the edge 5 and the middle 8, so the middle wins; in a line
  // one pixel thick the ends count 1 and are passed over. On a tie the first pixel in reading
  // order stays.
  int bestCount = 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!matches(x, y)) continue;
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) count += (dx != 0 || dy != 0) && matches(x + dx, y + dy);
      if (count > bestCount) {
        bestCount = count;
        best = QPoint(x, y);
      }
    }
  }
  return best;
}

// Where in a widget to look for a token; the whole widget when not given.
using Area = std::function<QRect(QWidget&)>;

// Made and drawn in light, then switched to dark: where the light picture
// shows the token, the dark one shows the token's dark value.
::testing::AssertionResult showsTokenAfterSwitch(const std::function<QWidget*()>& make, const StudioToken& token,
                                                 const StudioToken& under, const Area& area = {}) {
  // Light has to be set before make() runs: a colour read in the constructor is then the light
  // one, and still shows as such after the switch.
  Appearance::shared().setMode(AppearanceMode::light);
  std::unique_ptr<QWidget> widget(make());
  // Each side is raised on its own, so a hint of 200 by 1 asks for 200 by 12. A widget with a
  // fixed size keeps it.
  widget->resize(widget->sizeHint().expandedTo(QSize(40, 12)));
  const QImage light = grabbed(*widget);
  // The area is in the widget's coordinates and is used as image pixels, so the grabbed picture
  // needs one pixel for each unit.
  const QRect looked = area ? area(*widget) : light.rect();
  // The copy counts from its own corner, so the point found is moved back by the area's: (3, 4) in
  // an area at (10, 20) is (13, 24) in the widget.
  std::optional<QPoint> where = insideOf(light.copy(looked), shown(token, under, false));
  // Without a place to sample nothing can be said about dark, so this is a failure and not a
  // skipped case.
  if (!where) return ::testing::AssertionFailure() << "the light picture never shows " << token.name;
  *where += looked.topLeft();
  // Held to the end of the function, so the second grab happens in dark. The widget is the same
  // one, with no call made on it in between.
  ScopedAppearance dark(true);
  const QColor sample = grabbed(*widget).pixelColor(*where);
  const QColor expected = shown(token, under, true);
  if (::testing::AssertionResult near = colorNear(sample, expected); !near) {
    return ::testing::AssertionFailure() << "at (" << where->x() << ", " << where->y() << ") " << near.message();
  }
  // A token whose two values are nearly equal would pass the check above even in a widget that
  // never follows the switch, so such a case proves nothing and fails.
  if (colorNear(sample, shown(token, under, false))) {
    return ::testing::AssertionFailure() << token.name << " has the same value in both appearances";
  }
  return ::testing::AssertionSuccess();
}

// Every component that shows a token paints the token's value for the
// appearance shown, read as it paints.
TEST(AppearanceFollowTests, EveryComponentShowsItsTokenInTheAppearanceSwitchedTo) {
  // A case that leaves out the last two fields is taken to lie on the ground and is searched over
  // the whole widget. The tokens are held by reference, so they have to outlive the array.
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
    const StudioToken& token;
    const StudioToken& under = Studio::ground;
    Area area = {};
  };
  // Large bold strokes have an inside. In small text the smoothed rims could leave no pixel at
  // full colour with two neighbours like it, and the search would find nothing.
  const QFont large = Studio::font(28, StudioWeight::bold);
  // A screen made from the model: the Overview's config card with an error.
  ModelHarness harness(RulePack{});
  DoctorReport report;
  Finding error;
  error.ruleID = "hook-missing";
  error.severity = Severity::error;
  error.title = "A hook runs a missing script";
  error.path = "/w/settings.json";
  report.findings = {error};
  report.files.resize(1);
  // The answer is captured by copy and handed out on each call. It has to be in place before
  // runCheck() asks for it.
  harness.services().settings.check = [report](const auto&) {
    return report;
  };
  (void)harness.model().runCheck();
  // The cards are made from this model further down, so the check has to be over first, or the
  // error they should mark might not be there.
  ASSERT_TRUE(harness.settle());
  const Area configRows = [](QWidget& widget) {
    // The cast is unchecked, so this area fits only a case whose widget is an OverviewCards. It
    // keeps the search to the rows of one card, so red shown elsewhere is not taken for the error
    // mark.
    const QWidget* rows = static_cast<OverviewCards&>(widget).card(2)->rows();
    return QRect(rows->mapTo(&widget, QPoint(0, 0)), rows->size());
  };
  // Each make returns a new widget without an owner; the check takes it over and deletes it.
  const Case cases[] = {
      {"hairline", [] { return new Hairline; }, Studio::line},
      {"standing hairline", [] { return new Hairline(Qt::Vertical, Studio::lineStrong); }, Studio::lineStrong},
      {"symbol view's backdrop",
       [] {
         // The glyph is drawn in another token than the one looked for, so a match speaks for the
         // backdrop.
         auto* view = new SymbolView("folder", Studio::ink3, QSize(28, 28), 12, StudioWeight::medium);
         view->setBackdrop(&Studio::raised, 5);
         return view;
       },
       Studio::raised},
      {"text", [large] { return new StudioText("Servers", large, Studio::ink); }, Studio::ink},
      {"text cut in its middle",
       [] { return middleElidedText("~/code/shop/web", Studio::mono(28, StudioWeight::bold), Studio::ink2); },
       Studio::ink2},
      {"markdown note", [large] { return new MarkdownLabel("Run it first", large, Studio::ink2); }, Studio::ink2},
      {"token label",
       [large] {
         auto* label = new TokenLabel(Studio::ink3);
         label->setFont(large);
         label->setText("Protected");
         return label;
       },
       Studio::ink3},
      {"card", [] { return new StudioCard(new QWidget, 16, 20); }, Studio::surface},
      {"live dot", [] { return new LiveDot(StudioTone::green, false, 3.0); }, Studio::green},
      {"primary button",
       [] {
         return new StudioButton("Clean Up", {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular});
       },
       Studio::ink},
      {"toggle, on",
       [] {
         auto* toggle = new StudioToggle("Launch at login");
         toggle->setChecked(true);
         return toggle;
       },
       Studio::ink},
      {"round checkbox, on", [] { return new RoundCheckbox(true); }, Studio::ink},
      {"checkbox, on",
       [] {
         // Checked, the box is searched for ink; the next case leaves it unchecked and looks for
         // fill, so both states are covered.
         auto* box = new StudioCheckbox("Include first saved copies");
         box->setChecked(true);
         return box;
       },
       Studio::ink},
      {"checkbox, off", [] { return new StudioCheckbox("Include first saved copies"); }, Studio::fill},
      {"checkbox label",
       [large] {
         auto* box = new StudioCheckbox("Delete");
         box->setFont(large);
         box->setLabelToken(Studio::ink2);
         return box;
       },
       Studio::ink2},
      {"menu",
       [] {
         auto* menu = new StudioMenu;
         menu->addAction("Show in Folder");
         menu->addAction("Copy Path");
         return menu;
       },
       Studio::raised},
      {"sheet", [] { return new StudioSheet("Recently cleaned", 320); }, Studio::ground},
      {"page header", [] { return new StudioHeader("Config", "Checked at 3:41 PM"); }, Studio::ink},
      {"readout figure",
       [] { return new Readout("Worktrees", "48", QString(), "1 outside agent folders", StudioTone::accent); },
       Studio::accent},
      {"filter pill, on", [] { return new FilterPill("All", 12, true, {}, [] {}); }, Studio::ink},
      {"status pill", [] { return new StatusPill("Running", StudioTone::green, StatusPill::Motion::still); },
       Studio::green},
      {"icon tile", [] { return new IconTile("folder", StudioTone::accent, 40); }, Studio::accent},
      {"section header", [] { return new CardSectionHeader("Development servers"); }, Studio::ink},
      {"stepper",
       [] {
         return new StudioStepper(7, 1, 30, {"day", "days"});
       },
       Studio::ink},
      {"tabs",
       [] {
         return new StudioTabs({{0, "7 days"}, {1, "30 days"}}, 0);
       },
       Studio::ink},
      {"empty state", [] { return new StudioEmptyState("clock", "No changes yet", "Nothing saved."); }, Studio::ink},
      {"banner",
       [] { return new StudioBanner("exclamationmark.triangle", "Stopped", "The server is gone.", StudioTone::red); },
       Studio::ink},
      {"sparkline",
       [] {
         return new Sparkline({1, 4, 2, 8, 3, 9}, StudioTone::green, false);
       },
       Studio::green},
      {"overview card's error mark",
       [&harness] {
         // The mark sits on a card, so its expected colour is worked out over the surface and not
         // over the default ground.
         auto* cards = new OverviewCards(harness.model());
         cards->resize(960, 400);
         return cards;
       },
       Studio::red, Studio::surface, configRows},
  };
  // Failures are expectations and not assertions, so one component that fails does not hide the
  // ones after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(showsTokenAfterSwitch(c.make, c.token, c.under, c.area));
  }
}

// The check above catches a component that reads its colour once, when made.
TEST(AppearanceFollowTests, AColourKeptFromConstructionFailsTheTokenCheck) {
  class KeepsItsInk final : public QWidget {
   public:
    // Runs after the check has set light, so the light ink is what is kept. The fixed size holds
    // against the check's resize to 40 by 12.
    KeepsItsInk() : ink_(Studio::color(Studio::ink)) { setFixedSize(20, 20); }

   protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ink_); }

   private:
    QColor ink_;
  };
  // The plain fill gives the light search many matching pixels, so the failure comes from the dark
  // sample: the stored light ink is painted where the dark ink is expected.
  EXPECT_FALSE(showsTokenAfterSwitch([] { return new KeepsItsInk; }, Studio::ink, Studio::ground));
}

// Every component that shows a token takes its colours when it paints: one
// made in the light appearance and then switched to dark paints differently,
// with nothing done to it but the switch.
TEST(AppearanceFollowTests, EveryComponentRepaintsInTheOtherAppearance) {
  // No token is named here because whole pictures are compared. That lets in small text and the
  // spinner, which the search for an inside pixel does not cover.
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
  };
  const Case cases[] = {
      {"hairline",
       [] {
         return new Hairline;
       }},
      {"standing hairline",
       [] {
         return new Hairline(Qt::Vertical, Studio::lineStrong);
       }},
      {"symbol view",
       [] {
         return new SymbolView("folder", Studio::ink, QSize(20, 20), 16, StudioWeight::medium);
       }},
      {"symbol view on a backdrop",
       [] {
         auto* view = new SymbolView("folder", Studio::ink3, QSize(20, 20), 12, StudioWeight::medium);
         view->setBackdrop(&Studio::raised, 5);
         return view;
       }},
      {"text",
       [] {
         return new StudioText("Servers", Studio::font(13, StudioWeight::semibold), Studio::ink);
       }},
      {"text cut in its middle",
       [] {
         return middleElidedText("~/code/shop/web/packages/server", Studio::mono(11, StudioWeight::regular),
                                 Studio::ink2);
       }},
      {"markdown note",
       [] {
         // Code and bold spans are in the text so that their colours are compared too; the note in
         // the first test is plain.
         return new MarkdownLabel("Run `npm ci` **first**", Studio::font(12, StudioWeight::regular), Studio::ink2);
       }},
      {"card",
       [] {
         return new StudioCard(new QWidget, 16, 20);
       }},
      {"live dot",
       [] {
         return new LiveDot(StudioTone::green, false);
       }},
      {"spinner",
       [] {
         // The pictures are compared exactly, so the spinner has to draw the same frame in each
         // grab.
         return new StudioSpinner(16);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in each round, before the widget is made, so no round depends on the appearance the one
    // before it ended in.
    Appearance::shared().setMode(AppearanceMode::light);
    std::unique_ptr<QWidget> widget(c.make());
    widget->resize(widget->sizeHint().expandedTo(QSize(40, 12)));
    const QImage light = grabbed(*widget);
    ScopedAppearance dark(true);
    const QImage shownDark = grabbed(*widget);
    std::unique_ptr<QWidget> madeDark(c.make());
    // Sized from the first widget and not from its own hint: images of different sizes are never
    // equal.
    madeDark->resize(widget->size());
    const QImage freshDark = grabbed(*madeDark);
    EXPECT_NE(light, shownDark) << "its pixels follow the appearance";
    // The line above is satisfied as soon as one pixel changes. This one also catches a widget
    // that follows in part, such as a backdrop that turns dark under a glyph that stays light.
    EXPECT_EQ(shownDark, freshDark) << "switched, it looks as one made in dark";
  }
}

}  // namespace
}  // namespace lanternwick
