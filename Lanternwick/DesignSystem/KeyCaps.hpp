#pragma once

// A keyboard shortcut as a row of key caps, 4 apart, each with a 2-pixel
// ledge under it like a physical key. Read as the keys joined by spaces.

#include <QStringList>
#include <QWidget>

namespace lanternwick {

class KeyCaps final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double ledge = 2;

  explicit KeyCaps(QStringList keys, QWidget* parent = nullptr);

  // Each cap's face (without the ledge), in widget coordinates.
  QList<QRectF> capRects() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList keys_;
};

}  // namespace lanternwick
