#pragma once

namespace lanternwick {

// Called once at start-up, before any thread is started: a write to a pipe
// whose reader is gone (a child that exited early, a closed socket) must fail
// with EPIPE rather than end the app. Children get the default disposition
// back when they are started.
void ignoreBrokenPipeSignal();

}  // namespace lanternwick
