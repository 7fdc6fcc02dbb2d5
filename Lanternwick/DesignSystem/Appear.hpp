#pragma once

// The fade-and-rise with which a block comes on screen: the first time the
// widget is shown it waits the delay, then fades in while rising 8 pixels
// over 0.5 s. Shown again later, it does not replay. With reduced motion the
// block is simply there.

#include <QWidget>

namespace lanternwick {

// Attaches the appear animation to a widget; it lives as long as the widget.
void appear(QWidget* widget, double delaySeconds = 0);

}  // namespace lanternwick
