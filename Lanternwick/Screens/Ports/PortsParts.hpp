#pragma once

// Small pieces the Servers screen's cards share: the hairline between rows,
// a symbol at a fixed size, a one-line text that shortens in its middle, and
// the keeping of a list's widgets by id across scans.

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QBoxLayout>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <unordered_map>
#include <vector>

namespace lanternwick {

// A symbol of the design system as an icon in one colour.
QIcon portsSymbolIcon(const QString& name, const QColor& color);

// The 1-point line between two rows, in Studio.line.
class PortsHairline final : public QWidget {
  Q_OBJECT
 public:
  explicit PortsHairline(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A symbol of the design system centred in a fixed box, optionally on a
// rounded square of a token's colour.
class SymbolView final : public QWidget {
  Q_OBJECT
 public:
  SymbolView(QString name, const StudioToken& ink, QSize box, double symbolSide, StudioWeight weight,
             QWidget* parent = nullptr);
  void setSymbol(QString name);
  void setInk(const StudioToken& ink);
  void setRotation(double degrees);
  void setBackdrop(const StudioToken* fill, double radius);
  QString symbol() const { return name_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  const StudioToken* ink_;
  double symbolSide_;
  StudioWeight weight_;
  double rotation_ = 0;
  const StudioToken* fill_ = nullptr;
  double radius_ = 0;
};

// One line of machine text that, when too long, loses its middle ("~/code/…/web")
// rather than wrapping; shortened again on every resize.
class MiddleElidedText final : public QWidget {
  Q_OBJECT
 public:
  MiddleElidedText(QString text, QFont font, const StudioToken& ink, QWidget* parent = nullptr);
  void setText(QString text);
  QString text() const { return text_; }
  // The text as drawn at the current width.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  const StudioToken* ink_;
};

// A vertical list of widgets kept by id: a new scan updates the widgets of
// ids it still holds, makes widgets only for new ids and drops those of gone
// ids, so hover, animations and scroll positions survive. Every entry but the
// first has a hairline above it.
template <typename Key, typename Hash = std::hash<Key>>
class KeyedRows {
 public:
  explicit KeyedRows(QVBoxLayout* layout) : layout_(layout) {}

  // `make(index)` makes the widget of a new id; `update(widget, index)`
  // brings a kept one up to date.
  void show(const std::vector<Key>& keys, const std::function<QWidget*(std::size_t)>& make,
            const std::function<void(QWidget*, std::size_t)>& update) {
    std::unordered_map<Key, Entry, Hash> next;
    for (std::size_t index = 0; index < keys.size(); ++index) {
      auto found = entries_.find(keys[index]);
      if (found != entries_.end()) {
        update(found->second.widget, index);
        next.emplace(keys[index], found->second);
        entries_.erase(found);
      } else if (!next.contains(keys[index])) {
        next.emplace(keys[index], Entry{new PortsHairline, make(index)});
      }
    }
    for (auto& [key, entry] : entries_) {
      delete entry.hairline;
      delete entry.widget;
    }
    entries_ = std::move(next);
    while (QLayoutItem* item = layout_->takeAt(0)) delete item;
    order_.clear();
    for (std::size_t index = 0; index < keys.size(); ++index) {
      const Entry& entry = entries_.at(keys[index]);
      if (std::find(order_.begin(), order_.end(), entry.widget) != order_.end()) continue;
      entry.hairline->setVisible(!order_.empty());
      layout_->addWidget(entry.hairline);
      layout_->addWidget(entry.widget);
      order_.push_back(entry.widget);
    }
  }

  // The widgets in list order.
  const std::vector<QWidget*>& widgets() const { return order_; }

 private:
  struct Entry {
    QWidget* hairline;
    QWidget* widget;
  };
  QVBoxLayout* layout_;
  std::unordered_map<Key, Entry, Hash> entries_;
  std::vector<QWidget*> order_;
};

}  // namespace lanternwick
