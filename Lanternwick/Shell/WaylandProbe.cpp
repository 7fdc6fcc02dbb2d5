#include "Lanternwick/Shell/WaylandProbe.hpp"

#include "LanternwickKit/Platform/FileDescriptor.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lanternwick {

bool waylandCompositorAnswers(const std::string& socketPath, std::chrono::milliseconds timeLimit) {
  sockaddr_un address{};
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return false;
  // A listening socket takes the connection at once, even one whose owner
  // never accepts it.
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;

  // A message is 32-bit words in the machine's order: the object, the size
  // in bytes (high half) with the opcode (low half), then the arguments. The
  // client's first new object is 2.
  constexpr std::uint32_t displayObject = 1, callbackObject = 2, syncOpcode = 0, doneOpcode = 0, size = 12;
  const std::uint32_t sync[] = {displayObject, (size << 16) | syncOpcode, callbackObject};
  if (::send(socket.get(), sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync)) return false;

  std::uint32_t reply[3] = {};
  std::size_t received = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  while (received < sizeof reply) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd readable{.fd = socket.get(), .events = POLLIN, .revents = 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::recv(socket.get(), reinterpret_cast<char*>(reply) + received, sizeof reply - received, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    received += static_cast<std::size_t>(got);
  }
  // The event, then wl_display.delete_id, is all a compositor sends before
  // anything is bound.
  return reply[0] == callbackObject && reply[1] == ((size << 16) | doneOpcode);
}

}  // namespace lanternwick
