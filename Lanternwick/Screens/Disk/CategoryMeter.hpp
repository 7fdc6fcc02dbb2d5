#pragma once

// One bar that splits a report's cleanable bytes over the categories, each
// segment in its category's colour; the segments sweep in from the leading
// edge one after another when the meter is first shown. Decoration only: the
// worth panel's legend says the same in words.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"

#include <QWidget>

#include <memory>
#include <vector>

namespace lanternwick {

class CategoryMeter final : public QWidget {
  Q_OBJECT
 public:
  CategoryMeter(DiskReport report, int height, QWidget* parent = nullptr);

  void setReport(DiskReport report);
  // The segments at the meter's width now.
  std::vector<MeterSegment> segments() const { return meterSegments(report_, width()); }

  QSize sizeHint() const override { return {400, height_}; }
  QSize minimumSizeHint() const override { return {0, height_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void startGrowth();

  DiskReport report_;
  int height_;
  bool grown_ = false;
  // One per category, in declaration order: how far its segment has grown.
  std::vector<std::unique_ptr<AnimatedValue>> growth_;
};

}  // namespace lanternwick
