/*
 * Sets SIGPIPE to be ignored for the whole process, with an empty signal mask.
 */
#include "LanternwickKit/Platform/Signals.hpp"

#include <signal.h>

namespace lanternwick {

void ignoreBrokenPipeSignal() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace lanternwick
