#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lanternwick {
namespace {

// Every component that shows a token takes its colours when it paints: one
// made in the light appearance and then switched to dark paints differently,
// with nothing done to it but the switch.
TEST(AppearanceFollowTests, EveryComponentRepaintsInTheOtherAppearance) {
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
  };
  const Case cases[] = {
      {"hairline", [] { return new Hairline; }},
      {"standing hairline", [] { return new Hairline(Qt::Vertical, Studio::lineStrong); }},
      {"symbol view",
       [] { return new SymbolView("folder", Studio::ink, QSize(20, 20), 16, StudioWeight::medium); }},
      {"symbol view on a backdrop",
       [] {
         auto* view = new SymbolView("folder", Studio::ink3, QSize(20, 20), 12, StudioWeight::medium);
         view->setBackdrop(&Studio::raised, 5);
         return view;
       }},
      {"text", [] { return new StudioText("Servers", Studio::font(13, StudioWeight::semibold), Studio::ink); }},
      {"text cut in its middle",
       [] {
         return middleElidedText("~/code/shop/web/packages/server", Studio::mono(11, StudioWeight::regular),
                                 Studio::ink2);
       }},
      {"markdown note",
       [] { return new MarkdownLabel("Run `npm ci` **first**", Studio::font(12, StudioWeight::regular), Studio::ink2); }},
      {"card", [] { return new StudioCard(new QWidget, 16, 20); }},
      {"live dot", [] { return new LiveDot(StudioTone::green, false); }},
      {"spinner", [] { return new StudioSpinner(16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Appearance::shared().setMode(AppearanceMode::light);
    std::unique_ptr<QWidget> widget(c.make());
    widget->resize(widget->sizeHint().expandedTo(QSize(40, 12)));
    const QImage light = grabbed(*widget);
    ScopedAppearance dark(true);
    const QImage shownDark = grabbed(*widget);
    std::unique_ptr<QWidget> madeDark(c.make());
    madeDark->resize(widget->size());
    const QImage freshDark = grabbed(*madeDark);
    EXPECT_NE(light, shownDark) << "its pixels follow the appearance";
    EXPECT_EQ(shownDark, freshDark) << "switched, it looks as one made in dark";
  }
}

}  // namespace
}  // namespace lanternwick
