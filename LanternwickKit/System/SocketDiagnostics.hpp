#pragma once

// The listening TCP sockets of the machine's network namespace, asked of the
// kernel's socket-diagnostics netlink interface for the listening state only.
// Reading /proc/net/tcp instead walks the whole connection hash table, which
// on a machine with a lot of memory costs milliseconds even when it holds no
// connection at all; the netlink question touches only the listening sockets.

#include "LanternwickKit/System/ProcFiles.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace lanternwick {

// One batch of netlink replies to a socket-diagnostics dump.
struct SocketDiagnosticsBatch {
  std::vector<ListeningSocket> sockets;  // the listening ones, addresses as /proc/net/tcp gives them
  bool finished = false;                 // the dump's end was in this batch
  bool failed = false;                   // the kernel answered with an error, or the bytes were malformed
};

// Parses the bytes of one receive from the netlink socket. A pure function, so
// the message layout is pinned by tests on fixed bytes.
SocketDiagnosticsBatch parseSocketDiagnostics(std::string_view bytes);

// The listening TCP sockets of both address families; none when the netlink
// interface is unavailable (the caller then reads /proc/net/tcp and tcp6).
std::optional<std::vector<ListeningSocket>> listeningSocketsFromNetlink();

}  // namespace lanternwick
