#pragma once

// A list of row widgets kept by id. A presenter gives the rows, each with a
// stable id; showing a new list leaves a row equal to the one shown alone,
// updates the widget of an id it still holds in place, makes widgets only
// for new ids and lets those of gone ids go, so hover, animations, expanded
// states and scroll positions survive a refresh. A later row with an id seen
// before in the same list is left out. Optionally every row but the first
// has a hairline above it.
//
// The widgets go into the layout given, in order, after whatever the layout
// held before the first row (a header stays first); the layout is touched
// only when the order changed. A list placed some other way (a grid) passes
// `place`, which is then told the widgets in order instead.

#include "Lanternwick/DesignSystem/Hairline.hpp"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lanternwick {

template <typename Row, typename Key, typename Widget = QWidget, typename Hash = std::hash<Key>>
class KeyedList {
 public:
  struct Parts {
    std::function<Key(const Row&)> key;
    // The widget of a new id; `index` is the row's place in the list.
    std::function<Widget*(const Row&, std::size_t index)> make;
    // Brings a kept widget up to date with a changed row (or a moved one).
    std::function<void(Widget&, const Row&, std::size_t index)> update;
    // How the widget of a gone id goes (default: deleted now).
    std::function<void(Widget*)> discard;
    // Places the widgets in order when the layout isn't a plain box.
    std::function<void(const std::vector<Widget*>&)> place;
    bool separators = false;
    // The widget shows more than its row (a state kept elsewhere, the time),
    // so a kept one is updated even when its row is unchanged.
    bool updateEqualRows = false;
  };

  KeyedList(QBoxLayout* layout, Parts parts) : layout_(layout), parts_(std::move(parts)) {
    if (layout_) first_ = layout_->count();
  }
  KeyedList(const KeyedList&) = delete;
  KeyedList& operator=(const KeyedList&) = delete;

  // Shows the rows; true when a widget was made, updated, moved or let go.
  bool show(const std::vector<Row>& rows) {
    std::unordered_map<Key, Entry, Hash> next;
    std::vector<Key> keys;
    bool changed = false;
    for (const Row& row : rows) {
      Key key = parts_.key(row);
      if (next.contains(key)) continue;
      const std::size_t index = keys.size();
      if (auto found = entries_.find(key); found != entries_.end()) {
        Entry entry = std::move(found->second);
        entries_.erase(found);
        if (!sameRow(entry, row, index)) {
          if (parts_.update) parts_.update(*entry.widget, row, index);
          entry.row = row;
          entry.index = index;
          changed = true;
        }
        next.emplace(key, std::move(entry));
      } else {
        Entry entry{parts_.make(row, index), nullptr, row, index};
        if (parts_.separators) entry.separator = new Hairline;
        next.emplace(key, std::move(entry));
        changed = true;
      }
      keys.push_back(std::move(key));
    }
    for (auto& [key, entry] : entries_) {
      letGo(entry);
      changed = true;
    }
    entries_ = std::move(next);
    if (keys != keys_) {
      keys_ = std::move(keys);
      placeInOrder();
      changed = true;
    }
    Q_ASSERT(consistent());
    return changed;
  }

  // The widgets in list order.
  std::vector<Widget*> widgets() const {
    std::vector<Widget*> order;
    order.reserve(keys_.size());
    for (const Key& key : keys_) order.push_back(entries_.at(key).widget);
    return order;
  }
  const std::vector<Key>& keys() const { return keys_; }
  Widget* find(const Key& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second.widget;
  }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }

  // The list's invariants: ids unique and each with one widget, the order of
  // the ids the entries', and (in a box) the layout holding the widgets in
  // that order after the caller's items.
  bool consistent() const {
    if (keys_.size() != entries_.size()) return false;
    std::unordered_set<Key, Hash> seen;
    std::unordered_set<const Widget*> widgets;
    for (const Key& key : keys_) {
      if (!seen.insert(key).second || !entries_.contains(key)) return false;
      const Entry& entry = entries_.at(key);
      if (entry.widget == nullptr || !widgets.insert(entry.widget).second) return false;
    }
    if (parts_.place || !layout_) return true;
    int at = first_;
    for (const Key& key : keys_) {
      const Entry& entry = entries_.at(key);
      if (entry.separator) {
        if (at >= layout_->count() || layout_->itemAt(at)->widget() != entry.separator) return false;
        ++at;
      }
      if (at >= layout_->count() || layout_->itemAt(at)->widget() != entry.widget) return false;
      ++at;
    }
    return true;
  }

 private:
  struct Entry {
    Widget* widget;
    QWidget* separator;
    Row row;
    std::size_t index;
  };

  bool sameRow(const Entry& entry, const Row& row, std::size_t index) const {
    if constexpr (std::equality_comparable<Row>) {
      return !parts_.updateEqualRows && entry.index == index && entry.row == row;
    } else {
      return false;
    }
  }

  void letGo(Entry& entry) {
    if (layout_) {
      if (entry.separator) layout_->removeWidget(entry.separator);
      layout_->removeWidget(entry.widget);
    }
    delete entry.separator;
    if (parts_.discard) {
      parts_.discard(entry.widget);
    } else {
      delete entry.widget;
    }
  }

  // A widget put into a shown layout is shown at once (a layout would wait
  // for the event loop), unless it was hidden on purpose.
  static void showIn(QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (parent && parent->isVisible() && !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
      widget->show();
  }

  void placeInOrder() {
    const std::vector<Widget*> order = widgets();
    if (parts_.place) {
      parts_.place(order);
      return;
    }
    if (!layout_) return;
    // Take the rows out, then put them back in order after the caller's items.
    for (const Key& key : keys_) {
      const Entry& entry = entries_.at(key);
      if (entry.separator) layout_->removeWidget(entry.separator);
      layout_->removeWidget(entry.widget);
    }
    int at = first_;
    bool firstRow = true;
    for (const Key& key : keys_) {
      const Entry& entry = entries_.at(key);
      if (entry.separator) {
        layout_->insertWidget(at++, entry.separator);
        entry.separator->setVisible(!firstRow);
      }
      layout_->insertWidget(at++, entry.widget);
      showIn(entry.widget);
      firstRow = false;
    }
  }

  QBoxLayout* layout_;
  Parts parts_;
  int first_ = 0;
  std::unordered_map<Key, Entry, Hash> entries_;
  std::vector<Key> keys_;
};

}  // namespace lanternwick
