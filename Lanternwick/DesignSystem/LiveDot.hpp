#pragma once

// A status dot in a tone's colour that pings while something is live: a ring
// grows from the dot to 2.8 times its size while it fades, every 1.8 s. The
// dot's frame is 8 by 8; the widget leaves room around it for the ring and
// the glow. The ping runs only while the dot can be seen and motion is
// allowed, and repaints the dot alone.

#include "Lanternwick/DesignSystem/LoopingMotion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace lanternwick {

class LiveDot final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double frame = 8;
  static constexpr int overflow = 8;  // room for the ring (2.8 × 8) and the glow

  LiveDot(StudioTone tone, bool live, double scale = 1.0, QWidget* parent = nullptr);

  // The 8 by 8 frame of the dot (scaled), in widget coordinates.
  QRectF dotFrame() const;
  bool pinging() const { return ping_.running(); }
  // 0 to 1 through one ping; 0 while still.
  double pingPhase() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage& still(const QColor& colour, double scale);

  StudioTone tone_;
  bool live_;
  double scale_;
  LoopingMotion ping_;
  QImage still_;  // the glow and the dot, drawn once
  QColor stillColour_;
};

}  // namespace lanternwick
