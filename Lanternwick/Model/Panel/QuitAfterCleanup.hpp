#pragma once

// Quitting while a cleanup runs: the cleanup is asked to stop after the item
// it is on, and the app quits once the cleanup has ended and stored its
// records (the freed-space history and the recently-cleaned log). Quitting
// at once would leave items in the Trash with no entry to put them back from.

#include <functional>

namespace lanternwick {

class AppModel;

// Calls `quit` at once when no cleanup runs; else stops the cleanup and
// calls `quit` from the event loop after the cleanup's records are stored.
// A second call while it waits adds nothing.
void quitAfterCleanup(AppModel& model, std::function<void()> quit);

}  // namespace lanternwick
