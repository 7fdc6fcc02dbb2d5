#pragma once

// The running cleanup, item by item: title and count, a bar, one row per
// item that the list keeps centred on the item in progress, the space freed
// so far and Stop. It reads the model and calls only `stopCleanup`.

#include "Lanternwick/Model/Disk/CleanupPresenters.hpp"
#include "Lanternwick/Model/Disk/DiskArea.hpp"

#include <QWidget>

class QGraphicsOpacityEffect;
class QScrollArea;
class QVariantAnimation;

namespace lanternwick {

class StudioButton;
class StudioText;
class SymbolView;
class CleanupProgressBar;
class CleanupProgressRow;
class TwoLineText;

class CleanupProgressView final : public QWidget {
  Q_OBJECT
 public:
  explicit CleanupProgressView(DiskArea& disk, QWidget* parent = nullptr);

  const CleanupProgressLook& look() const { return look_; }
  StudioButton* stopButton() const { return stop_; }
  CleanupProgressBar* bar() const { return bar_; }
  QScrollArea* list() const { return list_; }
  std::vector<CleanupProgressRow*> rows() const { return rows_; }
  QString titleText() const;
  QString captionText() const;
  // How many times the list has moved to the item in progress.
  int followCount() const { return followCount_; }

 private:
  void rebuildRows();
  void fitList();
  void refresh();
  void follow(std::int64_t index);

  DiskArea& disk_;
  CleanupProgressLook look_;
  StudioText* title_ = nullptr;
  StudioText* count_ = nullptr;
  CleanupProgressBar* bar_ = nullptr;
  QScrollArea* list_ = nullptr;
  QWidget* listContent_ = nullptr;
  std::vector<CleanupProgressRow*> rows_;
  StudioText* freed_ = nullptr;
  StudioText* caption_ = nullptr;
  StudioButton* stop_ = nullptr;
  QVariantAnimation* scroll_ = nullptr;
  int followCount_ = 0;
};

// The bar of done items; its accessible value reads "2 of 4 done".
class CleanupProgressBar final : public QWidget {
  Q_OBJECT
 public:
  explicit CleanupProgressBar(QWidget* parent = nullptr);
  void setProgress(std::int64_t done, std::int64_t total, QString spoken);
  double shownFraction() const;
  QString spokenValue() const { return spoken_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double target_ = 0;
  QVariantAnimation* move_ = nullptr;
  double shown_ = 0;
  QString spoken_;
};

class CleanupProgressRow final : public QWidget {
  Q_OBJECT
 public:
  explicit CleanupProgressRow(CleanupProgressRowLook look, QWidget* parent = nullptr);
  void setLook(CleanupProgressRowLook look);
  const CleanupProgressRowLook& look() const { return look_; }
  QString statusText() const;
  QColor statusColor() const;
  // The status line's lines as shown (at most two, the second cut).
  QStringList statusLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  CleanupProgressRowLook look_;
  SymbolView* mark_ = nullptr;
  QWidget* spinner_ = nullptr;
  StudioText* title_ = nullptr;
  TwoLineText* status_ = nullptr;
  StudioText* size_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
};

}  // namespace lanternwick
