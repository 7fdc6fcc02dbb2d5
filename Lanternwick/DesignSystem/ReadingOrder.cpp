#include "Lanternwick/DesignSystem/ReadingOrder.hpp"

#include <QApplication>
#include <QLayout>
#include <QList>
#include <QSet>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace lanternwick {
namespace {

void laidOut(QLayout& layout, QList<QWidget*>& parts) {
  for (int index = 0; index < layout.count(); ++index) {
    QLayoutItem* item = layout.itemAt(index);
    if (QWidget* widget = item->widget()) {
      parts.append(widget);
    } else if (QLayout* inner = item->layout()) {
      laidOut(*inner, parts);
    }
  }
}

// The parts a widget shows, in reading order: its layout's items first to
// last (a splitter's panes left to right), and a part it places itself (no
// layout, or one laid over the layout's items, like a banner over a list)
// before the first item that starts where it does or below.
QList<QWidget*> partsInOrder(QWidget& widget) {
  QList<QWidget*> parts;
  QSet<QWidget*> placed;
  if (auto* splitter = qobject_cast<QSplitter*>(&widget)) {
    for (int index = 0; index < splitter->count(); ++index) parts.append(splitter->widget(index));
  } else if (QLayout* layout = widget.layout()) {
    laidOut(*layout, parts);
  }
  for (QWidget* part : parts) placed.insert(part);
  for (QObject* child : widget.children()) {
    auto* part = qobject_cast<QWidget*>(child);
    if (!part || part->isWindow() || placed.contains(part) || qobject_cast<QSplitterHandle*>(part)) continue;
    const auto below = std::ranges::find_if(parts, [&](QWidget* other) {
      return placed.contains(other) && other->geometry().top() >= part->geometry().top();
    });
    parts.insert(below - parts.begin(), part);
  }
  return parts;
}

void collect(QWidget& widget, QList<QWidget*>& controls) {
  if ((widget.focusPolicy() & Qt::TabFocus) && !widget.focusProxy()) controls.append(&widget);
  for (QWidget* part : partsInOrder(widget)) collect(*part, controls);
}

QList<QWidget*> controlsUnder(QWidget& root) {
  QList<QWidget*> controls;
  collect(root, controls);
  return controls;
}

}  // namespace

void tabInReadingOrder(QWidget& root) {
  QList<QWidget*> controls = controlsUnder(root);
  controls.removeAll(&root);
  for (qsizetype index = 1; index < controls.size(); ++index)
    QWidget::setTabOrder(controls[index - 1], controls[index]);
}

bool focusInReadingOrder(QWidget& scope, bool next) {
  const QList<QWidget*> controls = controlsUnder(scope);
  const auto usable = [&scope](QWidget* control) {
    return control != &scope && control->isVisibleTo(&scope) && control->isEnabled();
  };
  // Where the focus is now, among all the controls, shown or not: the control
  // itself (one being hidden hands focus to the one after it), or the nearest
  // control around the part that holds it.
  qsizetype at = -1;
  for (QWidget* focused = QApplication::focusWidget(); focused && at < 0; focused = focused->parentWidget()) {
    at = controls.indexOf(focused);
    if (focused == &scope) break;
  }
  const qsizetype count = controls.size();
  for (qsizetype step = 1; step <= count; ++step) {
    const qsizetype index =
        at < 0 ? (next ? step - 1 : count - step) : ((at + (next ? step : -step)) % count + count) % count;
    if (usable(controls[index])) {
      controls[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

}  // namespace lanternwick
