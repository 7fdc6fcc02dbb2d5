#pragma once

// A notice card: a tile, a title and a message that wraps (the banner grows
// to hold it), and the caller's buttons at the right, centred on the height.
// The accent tone washes the card from its leading edge and tints its border.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QList>
#include <QWidget>

namespace lanternwick {

class IconTile;
class StudioText;

class StudioBanner final : public QWidget {
  Q_OBJECT
 public:
  StudioBanner(const QString& systemImage, const QString& title, const QString& message, StudioTone tone,
               QList<QWidget*> actions = {}, QWidget* parent = nullptr);

  bool washed() const { return tone_ == StudioTone::accent; }
  QColor borderColor() const;
  IconTile* tile() const { return tile_; }
  StudioText* message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StudioTone tone_;
  IconTile* tile_;
  StudioText* message_;
};

}  // namespace lanternwick
