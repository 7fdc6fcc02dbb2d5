/*
 * Builds the shared card with a fixed radius, then applies selection and hover through its
 * setters.
 */
#include "Lanternwick/DesignSystem/CardBackground.hpp"

namespace lanternwick {

StudioCard* cardBackground(QWidget* content, int padding, bool selected, bool hovering, QWidget* parent) {
  auto* card = new StudioCard(content, 16, padding, parent);
  card->setSelected(selected);
  card->setHovering(hovering);
  return card;
}

}  // namespace lanternwick
