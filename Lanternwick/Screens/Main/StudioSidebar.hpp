#pragma once

// The main window's left column: the brand, a row per section with its count
// (marked when it needs the user), and the status card at the bottom. A row
// click sets the model's selection; nothing else.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/Model/Main/Sidebar.hpp"

#include <QWidget>

#include <vector>

class QLabel;
class QHBoxLayout;

namespace lanternwick {

class AppModel;

class NavRow final : public QWidget {
  Q_OBJECT
 public:
  explicit NavRow(QWidget* parent = nullptr);

  void setText(const NavRowText& text);
  const NavRowText& text() const { return text_; }
  bool isHovering() const { return hovering_; }
  QSize sizeHint() const override;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Draws a count right-aligned at `right` and returns where the title must end.
  double paintMeta(QPainter& painter, const std::string& meta, bool needsYou, double right, double opacity);

  NavRowText text_;
  bool hovering_ = false;
  // A changed count cross-fades from the one it replaces.
  std::string previousMeta_;
  bool previousNeedsYou_ = false;
  AnimatedValue metaChange_{this, 1};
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

  AppModel& model_;
  std::vector<NavRow*> rows_;
  QLabel* status_ = nullptr;
  QWidget* tools_ = nullptr;
  QHBoxLayout* toolsLayout_ = nullptr;
  std::vector<std::string> shownTools_;
};

}  // namespace lanternwick
