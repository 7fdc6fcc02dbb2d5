#pragma once

// What a screen or list shows with nothing in it: a neutral tile, a title and
// a message that wraps into centred lines at most 380 wide, centred in all the
// room it is given.

#include <QWidget>

namespace lanternwick {

class StudioText;

class StudioEmptyState final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int messageWidth = 380;

  StudioEmptyState(const QString& systemImage, const QString& title, const QString& message, QWidget* parent = nullptr);
  StudioText* message() const { return message_; }

 private:
  StudioText* message_;
};

}  // namespace lanternwick
