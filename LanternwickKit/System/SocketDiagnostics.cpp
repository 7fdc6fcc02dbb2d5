/*
 * Lists listening TCP sockets by asking the kernel over a netlink socket.
 * `listeningSocketsFromNetlink` opens the socket and runs one dump per address family;
 * `dumpFamily` sends the request and reads datagrams until the end marker, and
 * `parseSocketDiagnostics` splits each datagram into messages. Any failure discards what was
 * gathered, so the caller gets the list for both families or nothing.
 */
#include "LanternwickKit/System/SocketDiagnostics.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>

namespace lanternwick {
namespace {

constexpr std::uint32_t listenState = 10;  // TCP_LISTEN in the kernel's state numbering

std::optional<ListeningSocket> socketFrom(const inet_diag_msg& message) {
  if (message.idiag_state != listenState) return std::nullopt;
  if (message.idiag_family != AF_INET && message.idiag_family != AF_INET6) return std::nullopt;
  ListeningSocket socket;
  socket.inode = message.idiag_inode;
  socket.uid = message.idiag_uid;
  socket.listener.port = ntohs(message.id.idiag_sport);
  // A listener without an inode or a port is left out.
  if (socket.inode == 0 || socket.listener.port == 0) return std::nullopt;

  const bool ipv6 = message.idiag_family == AF_INET6;
  // An IPv4 address fills only the first 4 of the 16 address bytes.
  const std::size_t addressBytes = ipv6 ? 16 : 4;
  unsigned char address[16] = {};
  std::memcpy(address, message.id.idiag_src, addressBytes);
  bool allZero = true;
  for (std::size_t index = 0; index < addressBytes; ++index) allZero = allZero && address[index] == 0;
  if (allZero) {
    socket.listener.address = "*";
    return socket;
  }
  char text[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(message.idiag_family, address, text, sizeof text)) return std::nullopt;
  socket.listener.address = text;
  return socket;
}

// Dumps one address family's listening sockets; false when the kernel refused.
bool dumpFamily(int fd, std::uint8_t family, std::uint32_t sequence, std::vector<ListeningSocket>& sockets) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = sequence;
  message.request.sdiag_family = family;
  message.request.sdiag_protocol = IPPROTO_TCP;
  // The field is a bit mask of states: 1 << 10 = 1024 selects listening sockets alone.
  message.request.idiag_states = 1u << listenState;

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return false;

  alignas(nlmsghdr) char buffer[32768];
  while (true) {
    // A receive time-out fails the read like any other error.
    auto count = readSome(fd, buffer);
    // An empty read has to fail too: it would parse to a batch neither failed nor finished, and
    // the loop would go on.
    if (!count || *count == 0) return false;
    SocketDiagnosticsBatch batch = parseSocketDiagnostics(std::string_view(buffer, *count));
    if (batch.failed) return false;
    sockets.insert(sockets.end(), batch.sockets.begin(), batch.sockets.end());
    // A dump may span several datagrams; only the end marker completes it.
    if (batch.finished) return true;
  }
}

}  // namespace

SocketDiagnosticsBatch parseSocketDiagnostics(std::string_view bytes) {
  SocketDiagnosticsBatch batch;
  const char* data = bytes.data();
  std::size_t remaining = bytes.size();
  while (remaining >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    std::memcpy(&header, data, sizeof header);
    // A length below the header's size could keep the loop from advancing (0 would never move on),
    // and one above `remaining` would read past the buffer.
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > remaining) {
      batch.failed = true;
      return batch;
    }
    if (header.nlmsg_type == NLMSG_DONE) {
      batch.finished = true;
      return batch;
    }
    if (header.nlmsg_type == NLMSG_ERROR) {
      batch.failed = true;
      return batch;
    }
    // The length check ensures a whole record is there before it is copied out; other message
    // types are skipped.
    if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY && header.nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      inet_diag_msg message;
      std::memcpy(&message, data + NLMSG_HDRLEN, sizeof message);
      if (std::optional<ListeningSocket> socket = socketFrom(message)) batch.sockets.push_back(std::move(*socket));
    }
    const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
    // Messages start on 4-byte boundaries, so a length of 73 gives a step of 76. The last one may
    // lack that padding: with 73 bytes remaining, subtracting 76 would wrap the unsigned count.
    if (step >= remaining) break;
    data += step;
    remaining -= step;
  }
  return batch;
}

std::optional<std::vector<ListeningSocket>> listeningSocketsFromNetlink() {
  FileDescriptor netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!netlink) return std::nullopt;
  // A sandbox that swallows the question must not stall the snapshot: after a
  // second without an answer the caller falls back to /proc/net.
  timeval limit{1, 0};
  setsockopt(netlink.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::vector<ListeningSocket> sockets;
  // Both dumps share one socket, so the first must be read to its end marker before the second is
  // requested.
  if (!dumpFamily(netlink.get(), AF_INET, 1, sockets) || !dumpFamily(netlink.get(), AF_INET6, 2, sockets)) {
    return std::nullopt;
  }
  return sockets;
}

}  // namespace lanternwick
