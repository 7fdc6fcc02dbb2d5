#pragma once

// A search box: a magnifying glass, a borderless one-line field whose
// placeholder is the prompt, and at the right a clear button while there is
// text or else the caller's hint in a key cap. The border thickens to 1.5 in
// ink2 while the field has focus or text. With findShortcut, Ctrl+F on its
// page puts the cursor in it.

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <optional>

namespace lanternwick {

class FocusRing;
class PageShortcut;

class SearchField final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int fieldHeight = 38;

  SearchField(const QString& prompt, const QString& text, int width, const std::optional<QString>& hint = std::nullopt,
              bool findShortcut = false, QWidget* parent = nullptr);

  QString text() const { return edit_->text(); }
  void setText(const QString& text);
  // The key cap shown while the field is empty; none hides it.
  void setHint(const std::optional<QString>& hint);
  QLineEdit* edit() const { return edit_; }
  QAbstractButton* clearButton() const { return clear_; }
  PageShortcut* shortcut() const { return shortcut_; }
  bool showsClear() const;
  bool showsHint() const;
  // The border as it settles: 1.5 in ink2 while emphasised, else 1 in lineStrong.
  bool emphasised() const;
  double borderWidth() const { return emphasised() ? 1.5 : 1.0; }
  QColor borderColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void textChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutParts();
  void applyColors();
  void updateState();
  QRectF hintRect() const;

  QString prompt_;
  std::optional<QString> hint_;
  int width_;
  QLineEdit* edit_;
  QAbstractButton* clear_;
  PageShortcut* shortcut_ = nullptr;
  AnimatedValue emphasis_;
  FocusRing* focusRing_;
};

}  // namespace lanternwick
