#pragma once

// The frame of every screen: the header over the content, on the ground
// colour. The content takes all the room below the header.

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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StudioHeader* header_;
  QWidget* content_;
};

}  // namespace lanternwick
