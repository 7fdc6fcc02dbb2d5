/*
 * Checks how a KeyedList turns successive lists of rows into widgets inside a layout. Short
 * strings such as "a=1 b=2" are parsed into rows and shown one after another on the same list, so
 * each step is a change from the step before. The make and update callbacks count their calls,
 * which lets the tests tell a kept widget from a new one and an updated one from one left alone.
 * The first test compares keys, widget pointers, values and child widgets after each step, with
 * and without separators; the second looks at what show returns when rows are equal.
 */
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// A row: its id and a value shown by its widget.
struct Row {
  std::string id;
  int value = 0;
  // Equality covers the id and the value: a=1 and a=2 are unequal rows though they share a key.
  bool operator==(const Row&) const = default;
};

// Rows from "a b c" (value 0) or "a=1 b=2".
std::vector<Row> rows(const std::string& text) {
  std::vector<Row> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    // The last word has no space after it, so it runs to the end; at then becomes size + 1 and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const std::size_t equals = word.find('=');
    // Neighbouring spaces give an empty word, which is skipped. For "a=1", equals is 1, so the id
    // is "a" and the value 1; std::stoi throws if no number follows the sign.
    if (!word.empty()) {
      out.push_back(equals == std::string::npos ? Row{word, 0}
                                                : Row{word.substr(0, equals), std::stoi(word.substr(equals + 1))});
    }
    at = end + 1;
  }
  return out;
}

// The ids a list of rows shows: each once, in first-seen order.
std::vector<std::string> expectedKeys(const std::vector<Row>& shown) {
  // For "a b b c a" this gives a, b, c: later duplicates neither add a key nor move the first one.
  std::vector<std::string> keys;
  for (const Row& row : shown)
    if (std::find(keys.begin(), keys.end(), row.id) == keys.end()) keys.push_back(row.id);
  return keys;
}

// A widget holding the id it was made for, the value and place it was last
// given and how often it was updated.
class RowWidget final : public QWidget {
 public:
  explicit RowWidget(const Row& row, std::size_t at = 0) : id(row.id), value(row.value), index(at) {}
  std::string id;
  int value;
  std::size_t index;
  // Raised only by the tests' update callbacks, so a widget that was just made and not updated has
  // 0.
  int updates = 0;
};

TEST(KeyedListTests, KeepsOneWidgetPerIdInOrderThroughEveryChange) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
  };
  // The first step fills an empty list; each later one starts from the widgets the previous step
  // left.
  const Case cases[] = {
      {"insert at the end, start and middle", {"a", "a b", "c a b", "c a d b"}},
      {"remove first, last and middle", {"a b c d e", "b c d e", "b c d", "b d"}},
      {"move", {"a b c", "c b a", "b c a", "a b c"}},
      {"duplicate id: the first counts", {"a b a", "a b b c a", "c c"}},
      {"value changes update in place", {"a=1 b=1", "a=2 b=1", "b=3 a=2"}},
      {"empty and back", {"a b", "", "b a"}},
      {"replace everything", {"a b", "c d"}},
  };
  for (const bool separators : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (separators ? ", separators" : ""));
      QWidget holder;
      auto* layout = new QVBoxLayout(&holder);
      auto* header = new QWidget;
      layout->addWidget(header);  // the caller's own item stays first
      // Declared before the list because make captures it by reference and must not outlive it.
      int made = 0;
      KeyedList<Row, std::string, RowWidget> list(layout,
                                                  {.key = [](const Row& row) { return row.id; },
                                                   .make =
                                                       [&made](const Row& row, std::size_t index) {
                                                         ++made;
                                                         return new RowWidget(row, index);
                                                       },
                                                   .update =
                                                       [](RowWidget& widget, const Row& row, std::size_t index) {
                                                         widget.value = row.value;
                                                         widget.index = index;
                                                         ++widget.updates;
                                                       },
                                                   .separators = separators});
      // A child counts as visible only when its ancestors are shown, so the isVisible checks below
      // need this.
      holder.show();
      // The widgets of the previous step by id. These pointers are only compared, never followed,
      // as the widget of a removed row may be gone.
      std::map<std::string, RowWidget*> before;
      for (const std::string& step : c.steps) {
        SCOPED_TRACE("step \"" + step + "\"");
        const std::vector<Row> shown = rows(step);
        const int madeBefore = made;
        list.show(shown);
        // Consistency: ids unique, order equals the keys, layout in order.
        ASSERT_TRUE(list.consistent());
        EXPECT_EQ(list.keys(), expectedKeys(shown));
        EXPECT_EQ(layout->itemAt(0)->widget(), header);
        std::map<std::string, RowWidget*> now;
        int fresh = 0;
        std::size_t place = 0;
        for (RowWidget* widget : list.widgets()) {
          EXPECT_TRUE(widget->isVisible());
          EXPECT_EQ(widget->index, place++) << "the widget knows its place, moved or not: " << widget->id;
          now[widget->id] = widget;
          if (auto kept = before.find(widget->id); kept != before.end()) {
            EXPECT_EQ(kept->second, widget) << "a kept id keeps its widget: " << widget->id;
          } else {
            ++fresh;
          }
        }
        // From "a b" to "c a b" only c is missing from before, so make must have run exactly once.
        EXPECT_EQ(made - madeBefore, fresh) << "widgets are made only for new ids";
        for (const std::string& id : expectedKeys(shown)) {
          // Always finds a row, since the id was taken from these same rows; with duplicates it is
          // the first one.
          const Row& first = *std::find_if(shown.begin(), shown.end(), [&](const Row& row) { return row.id == id; });
          EXPECT_EQ(now.at(id)->value, first.value) << "the widget shows its row: " << id;
        }
        // Ids gone: their widgets are gone from the holder too.
        std::size_t children = 0;
        // The search goes through all descendants and the cast leaves out the header and any
        // lines. A removed row's widget that was merely hidden would still be counted.
        for (QWidget* child : holder.findChildren<QWidget*>()) children += dynamic_cast<RowWidget*>(child) ? 1 : 0;
        EXPECT_EQ(children, now.size());
        if (separators) {
          const auto lines = holder.findChildren<Hairline*>();
          // Each row has its own line, the first row's being hidden: three rows give three lines,
          // two of them visible. The max keeps an empty list at 0 instead of -1.
          EXPECT_EQ(lines.size(), now.size());
          int visible = 0;
          for (const Hairline* line : lines) visible += line->isVisible() ? 1 : 0;
          EXPECT_EQ(visible, std::max<int>(0, static_cast<int>(now.size()) - 1))
              << "a line above every row but the first";
        }
        before = now;
      }
    }
  }
}

TEST(KeyedListTests, AnEqualRowInItsPlaceIsLeftAlone) {
  QWidget holder;
  auto* layout = new QVBoxLayout(&holder);
  KeyedList<Row, std::string, RowWidget> list(layout,
                                              {.key = [](const Row& row) { return row.id; },
                                               .make = [](const Row& row, std::size_t) { return new RowWidget(row); },
                                               .update =
                                                   [](RowWidget& widget, const Row& row, std::size_t) {
                                                     widget.value = row.value;
                                                     ++widget.updates;
                                                   }});
  EXPECT_TRUE(list.show(rows("a=1 b=1")));
  EXPECT_FALSE(list.show(rows("a=1 b=1"))) << "nothing changed";
  // Neither making the widget nor showing an equal row again went through update.
  EXPECT_EQ(list.find("a")->updates, 0);
  EXPECT_TRUE(list.show(rows("a=1 b=2")));
  // Only b's value differs, so b alone is updated, once, and a keeps its count of 0.
  EXPECT_EQ(list.find("a")->updates, 0);
  EXPECT_EQ(list.find("b")->updates, 1);
  EXPECT_EQ(list.find("b")->value, 2);
}

}  // namespace
}  // namespace lanternwick
