#pragma once

// The product name in the wordmark face (or the bold interface face when that
// file cannot be read), tracked tighter as it grows.

#include <QWidget>

namespace lanternwick {

class Wordmark final : public QWidget {
  Q_OBJECT
 public:
  explicit Wordmark(double size, QWidget* parent = nullptr);

  static QString text();
  // The font the wordmark is set in at a size, its tracking applied.
  static QFont font(double size);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
};

}  // namespace lanternwick
