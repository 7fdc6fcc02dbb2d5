#pragma once

// The screens' card: the content on the card surface of radius 16 with the
// caller's padding, selection and hover.

#include "Lanternwick/DesignSystem/StudioCard.hpp"

namespace lanternwick {

StudioCard* cardBackground(QWidget* content, int padding, bool selected = false, bool hovering = false,
                           QWidget* parent = nullptr);

}  // namespace lanternwick
