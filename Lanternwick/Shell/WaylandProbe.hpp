#pragma once

// Whether a Wayland compositor answers on a socket. A socket that only takes
// the connection isn't one: Qt's platform aborts the program when the other
// end closes it or answers something else, and waits for ever when it says
// nothing. So the probe asks what every compositor answers at once, a
// `wl_display.sync`, and waits a bounded time for its `wl_callback.done`.

#include <chrono>
#include <string>

namespace lanternwick {

// False when nothing listens at `socketPath`, or what does doesn't answer
// the sync as a compositor does within `timeLimit`.
bool waylandCompositorAnswers(const std::string& socketPath, std::chrono::milliseconds timeLimit);

}  // namespace lanternwick
