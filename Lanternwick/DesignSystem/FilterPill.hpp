#pragma once

// A filter toggle in a capsule: a leading mark, the title and a count (always
// shown, also 0). On, it is ink with ground text; off, a quiet fill whose
// border strengthens under the pointer. The pill never changes its own state:
// a click calls the action, and the caller sets it on or off.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace lanternwick {

class FocusRing;

class ToolMark;

class FilterPill final : public QAbstractButton {
  Q_OBJECT
 public:
  // The leading mark, first match: the tool's mark, a dot, a symbol, none.
  enum class Mark { tool, dot, symbol, none };

  struct Options {
    std::optional<QString> symbol;
    // Null: the standard secondary colour, drawn in Studio.ink3.
    const StudioToken* symbolColor = nullptr;
    std::optional<QString> tool;
    std::optional<StudioTone> dot;
  };

  FilterPill(const QString& title, int count, bool isOn, Options options, std::function<void()> action,
             QWidget* parent = nullptr);

  void setOn(bool isOn);
  bool isOn() const { return isOn_; }
  void setCount(int count);
  Mark mark() const;
  bool hovering() const { return hovering_; }
  QColor textColor() const;
  QColor borderColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  double markWidth() const;
  void updateAccessibility();

  QString title_;
  int count_;
  bool isOn_;
  Options options_;
  std::function<void()> action_;
  ToolMark* toolMark_ = nullptr;
  bool hovering_ = false;
  AnimatedValue on_;
  FocusRing* focusRing_;
};

}  // namespace lanternwick
