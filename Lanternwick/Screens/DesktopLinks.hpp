#pragma once

// What a screen's links do: a link in a note opens through the model's
// desktop seam (the browser in the app, a recording fake in tests).

#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"

namespace lanternwick {

class Desktop;

// A label's link callback that hands the address to the desktop.
MarkdownLabel::OpenLink openingIn(Desktop& desktop);

}  // namespace lanternwick
