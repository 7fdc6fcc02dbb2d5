#pragma once

// A capsule 22 high in a tone: a mark (activity bars, a pinging dot or a
// still dot), then the text, shown as it is. It keeps its natural size.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QWidget>

namespace lanternwick {

class StatusPill final : public QWidget {
  Q_OBJECT
 public:
  enum class Motion { levels, ping, still };
  static constexpr int height = 22;

  StatusPill(const QString& text, StudioTone tone, Motion motion, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  // The mark's frame (bars 12.5 by 10, dot 6 by 6 or 8 × 0.75) in the pill.
  QRectF markFrame() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSizeF markSize() const;

  QString text_;
  StudioTone tone_;
  Motion motion_;
  QWidget* mark_ = nullptr;
};

}  // namespace lanternwick
