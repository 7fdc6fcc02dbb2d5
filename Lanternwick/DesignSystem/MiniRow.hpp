#pragma once

// A compact clickable row: a small mark in a 16-wide slot, a title cut with
// an ellipsis, and a figure at the right, 32 high; the figure is what the
// row is read for, so the title gives its room up to keep it whole. Its
// hover highlight reaches 8 past the column it sits in on each side while
// its text lines up with the column: add it to a layout with
// MiniRow::addTo, which gives the row 8 more on each side than the layout's
// own cell, and a widget that holds such rows with MiniRow::addHolderTo.

#include <QAbstractButton>
#include <QBoxLayout>
#include <QWidget>

#include <functional>

namespace lanternwick {

class FocusRing;

class MiniRow final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int outset = 8;
  static constexpr int rowHeight = 32;

  MiniRow(const QString& title, const QString& value, std::function<void()> action = {}, QWidget* lead = nullptr,
          QWidget* parent = nullptr);

  // Adds the row to the layout, reaching `outset` past the layout's cell on
  // each side (the layout's widget becomes its parent).
  static void addTo(QBoxLayout& layout, MiniRow* row);
  // Adds a widget whose own layout holds rows (added with addTo) the same way:
  // it reaches `outset` past the layout's cell on each side and its layout
  // gives that room back at its sides, so the rows' highlights aren't cut by
  // the widget that holds them while everything in it keeps its place.
  static void addHolderTo(QBoxLayout& layout, QWidget* holder);

  bool hovering() const { return hovering_; }
  QString title() const { return title_; }
  QString value() const { return value_; }
  // Where a title too long for the row is cut: at its end (the default), or
  // in its middle for a path or a command, whose end tells it apart.
  void setTitleElide(Qt::TextElideMode mode);
  // The title as the row shows it at the current width.
  QString shownTitle() const;
  // Whether the title had to be cut at the current width.
  bool titleCut() const;
  // Whether the figure shows at the current width: always, but in a row too
  // narrow for the mark and the figure (narrower than its minimum size).
  bool valueShown() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF titleRect() const;
  double valueWidth() const;

  QString title_, value_;
  std::function<void()> action_;
  QWidget* lead_;
  Qt::TextElideMode titleElide_ = Qt::ElideRight;
  bool hovering_ = false;
  FocusRing* focusRing_;
};

}  // namespace lanternwick
