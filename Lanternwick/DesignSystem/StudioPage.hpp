#pragma once

// The frame of every screen: the header over the content, which takes all
// the room below it. It paints no ground of its own: in the main window the
// backdrop shows through, and a window fills with the palette's ground.

#include "Lanternwick/DesignSystem/StudioHeader.hpp"

#include <QWidget>

namespace lanternwick {

class StudioPage final : public QWidget {
  Q_OBJECT
 public:
  StudioPage(const QString& title, const QString& subtitle, QWidget* content, QWidget* center = nullptr,
             QList<QWidget*> actions = {}, QWidget* parent = nullptr);

  StudioHeader* header() const { return header_; }
  QWidget* content() const { return content_; }

 private:
  StudioHeader* header_;
  QWidget* content_;
};

}  // namespace lanternwick
