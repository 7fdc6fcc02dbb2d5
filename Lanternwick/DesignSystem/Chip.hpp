#pragma once

// A small tinted label: one line at its own width, 20 high, the text in the
// tint and the fill the tint at 0.11. The standard secondary tint draws in
// Studio.ink2; any other tint is used as given.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QColor>
#include <QWidget>

#include <optional>

namespace lanternwick {

class Chip final : public QWidget {
  Q_OBJECT
 public:
  // A tint by token (resolved each time it is drawn); null is the standard
  // secondary tint.
  Chip(const QString& text, const StudioToken* tint = nullptr, bool monospaced = false, QWidget* parent = nullptr);
  // A fixed colour from the caller.
  Chip(const QString& text, const QColor& tint, bool monospaced = false, QWidget* parent = nullptr);

  static constexpr double fillOpacity = 0.11;
  QColor chipColor() const;
  QString text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont chipFont() const;

  QString text_;
  const StudioToken* token_ = nullptr;
  std::optional<QColor> color_;
  bool monospaced_;
};

}  // namespace lanternwick
