#pragma once

// A sheet: a window-modal dialog on the ground colour (read from the tokens
// each time it paints) with an optional title, a body the owner fills, and a
// row of footer buttons at the right. Escape rejects it, as closing the
// window does; a sheet that must not close then overrides `reject`.

#include <QDialog>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace lanternwick {

class StudioText;

class StudioSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int margin = 24;

  StudioSheet(const QString& title, int width, QWidget* parent = nullptr);

  QString title() const;
  // The column between the title and the footer.
  QVBoxLayout* body() const { return body_; }
  // Adds a button at the right end of the footer, which shows once it has one.
  void addFooterButton(QAbstractButton* button);

 protected:
  bool focusNextPrevChild(bool next) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  StudioText* title_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QHBoxLayout* footer_ = nullptr;
};

}  // namespace lanternwick
