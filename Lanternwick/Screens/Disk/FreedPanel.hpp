#pragma once

// "Freed so far": the space every cleanup freed, and a bar for each of the
// last twelve calendar weeks, rising from the bottom one after another when
// the panel is first shown. One element for screen readers.

#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Disk/FreedPanelPresenter.hpp"

#include <QWidget>

class QHBoxLayout;

namespace lanternwick {

class FigureText;
class StudioText;
class FreedChart;

class FreedPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit FreedPanel(DiskArea& disk, QWidget* parent = nullptr);

  const FreedPanelLook& look() const { return look_; }
  QStringList dateTexts() const;
  FigureText* figureText() const { return figure_; }
  StudioText* label() const { return label_; }

 private:
  void refresh();

  DiskArea& disk_;
  FreedPanelLook look_;
  StudioText* label_ = nullptr;
  FigureText* figure_ = nullptr;
  FreedChart* chart_ = nullptr;
  QWidget* dates_ = nullptr;
  QHBoxLayout* datesLayout_ = nullptr;
};

}  // namespace lanternwick
