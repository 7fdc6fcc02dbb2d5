#pragma once

// The main window's left column: the brand, a row per section with its count
// (marked when it needs the user), and the status card at the bottom. A row
// is a button: a click, Return or Space sets the model's selection; Up and
// Down move between the rows.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/Model/Main/Sidebar.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QLabel;
class QHBoxLayout;

namespace lanternwick {

class AppModel;
class FocusRing;

class NavRow final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit NavRow(QWidget* parent = nullptr);

  void setText(const NavRowText& text);
  const NavRowText& text() const { return text_; }
  bool isHovering() const { return hovering_; }
  // Takes focus as a key moved it here: the ring shows.
  void focusByKey();
  QSize sizeHint() const override;

 signals:
  // Up (-1) or Down (+1) asks for the row before or after this one.
  void stepRequested(int step);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Draws a count right-aligned at `right` and returns where the title must end.
  double paintMeta(QPainter& painter, const std::string& meta, bool needsYou, double right, double opacity);

  NavRowText text_;
  bool hovering_ = false;
  // A changed count cross-fades from the one it replaces.
  std::string previousMeta_;
  bool previousNeedsYou_ = false;
  AnimatedValue metaChange_{this, 1};
  FocusRing* focusRing_;
};

class StudioSidebar final : public QWidget {
  Q_OBJECT
 public:
  explicit StudioSidebar(AppModel& model, QWidget* parent = nullptr);

  const std::vector<NavRow*>& rows() const { return rows_; }
  QString statusText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void focusNextTo(NavRow* row, int step);

  AppModel& model_;
  std::vector<NavRow*> rows_;
  QLabel* status_ = nullptr;
  QWidget* tools_ = nullptr;
  QHBoxLayout* toolsLayout_ = nullptr;
  std::vector<std::string> shownTools_;
};

}  // namespace lanternwick
