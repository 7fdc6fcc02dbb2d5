#pragma once

// The heading line of a section inside a card: a title, an optional detail
// line under it, and the caller's content at the right.

#include <QWidget>

#include <optional>

namespace lanternwick {

class CardSectionHeader final : public QWidget {
  Q_OBJECT
 public:
  CardSectionHeader(const QString& title, const std::optional<QString>& detail = std::nullopt,
                    QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

}  // namespace lanternwick
