/*
 * Builds netlink replies byte by byte, as the kernel would send them for a socket listing, and
 * checks what parseSocketDiagnostics makes of them. socketMessage fills in one socket and
 * netlinkMessage wraps it in a header; joined strings then stand for one received buffer. The
 * resulting batch holds the sockets plus two flags, finished and failed, and with neither set the
 * reply isn't complete yet. No real socket is opened.
 */
#include "LanternwickKit/System/SocketDiagnostics.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>

#include <cstring>

namespace lanternwick {
namespace {

constexpr std::uint8_t listening = 10;
constexpr std::uint8_t established = 1;

// The length in the header counts header and payload without padding, while the buffer is padded
// to netlink's alignment, so messages can be joined and the next one starts where a reader expects
// it. With no payload the copy is skipped, because memcpy must not be given a null pointer.
std::string netlinkMessage(std::uint16_t type, const void* payload, std::size_t size) {
  nlmsghdr header{};
  header.nlmsg_len = NLMSG_LENGTH(size);
  header.nlmsg_type = type;
  std::string bytes(NLMSG_SPACE(size), '\0');
  std::memcpy(bytes.data(), &header, sizeof header);
  if (size) std::memcpy(bytes.data() + NLMSG_HDRLEN, payload, size);
  return bytes;
}

std::string socketMessage(std::uint8_t family, std::uint8_t state, std::uint16_t port, const char* address,
                          std::uint32_t uid, std::uint32_t inode) {
  inet_diag_msg message{};
  message.idiag_family = family;
  message.idiag_state = state;
  message.id.idiag_sport = htons(port);
  // The address is written in network byte order, like the port: 4 bytes for IPv4, 16 for IPv6.
  // The rest of the field stays zero, while uid and inode are in the machine's own order.
  inet_pton(family, address, message.id.idiag_src);
  message.idiag_uid = uid;
  message.idiag_inode = inode;
  return netlinkMessage(SOCK_DIAG_BY_FAMILY, &message, sizeof message);
}

TEST(SocketDiagnostics, ReadsListeningSocketsOfBothFamiliesUntilTheEnd) {
  // The established socket must be left out, and so must port 9999, which follows the end marker.
  const std::string bytes = socketMessage(AF_INET, listening, 3306, "127.0.0.1", 1000, 43690) +
                            socketMessage(AF_INET, listening, 8080, "0.0.0.0", 0, 12345) +
                            socketMessage(AF_INET6, listening, 5000, "::1", 1000, 77777) +
                            socketMessage(AF_INET6, listening, 5001, "::", 1000, 77778) +
                            socketMessage(AF_INET6, listening, 5002, "::ffff:127.0.0.1", 1000, 77779) +
                            socketMessage(AF_INET6, established, 5003, "::1", 1000, 77780) +
                            netlinkMessage(NLMSG_DONE, nullptr, 0) +
                            socketMessage(AF_INET, listening, 9999, "127.0.0.1", 1000, 99999);
  SocketDiagnosticsBatch batch = parseSocketDiagnostics(bytes);
  EXPECT_TRUE(batch.finished);
  EXPECT_FALSE(batch.failed);
  EXPECT_EQ(batch.sockets, (std::vector<ListeningSocket>{
                               {43690, 1000, {3306, "127.0.0.1"}},
                               {12345, 0, {8080, "*"}},
                               {77777, 1000, {5000, "::1"}},
                               {77778, 1000, {5001, "*"}},
                               {77779, 1000, {5002, "::ffff:127.0.0.1"}},
                           }));
}

TEST(SocketDiagnostics, StopsAtAnErrorOrAMalformedLength) {
  nlmsgerr error{};
  // Netlink reports an error as a negative errno.
  error.error = -EPERM;
  SocketDiagnosticsBatch refused = parseSocketDiagnostics(netlinkMessage(NLMSG_ERROR, &error, sizeof error));
  EXPECT_TRUE(refused.failed);

  std::string truncated = socketMessage(AF_INET, listening, 3306, "127.0.0.1", 1000, 1);
  // The header still claims 88 bytes (16 of header, 72 of inet_diag_msg) while 80 remain, so
  // trusting it would read past the end.
  truncated.resize(truncated.size() - 8);
  EXPECT_TRUE(parseSocketDiagnostics(truncated).failed);

  // A buffer that ends without NLMSG_DONE is no failure: its sockets are returned and both flags
  // stay false.
  SocketDiagnosticsBatch partial = parseSocketDiagnostics(socketMessage(AF_INET, listening, 80, "10.0.0.1", 5, 6));
  EXPECT_FALSE(partial.finished || partial.failed);
  EXPECT_EQ(partial.sockets, (std::vector<ListeningSocket>{{6, 5, {80, "10.0.0.1"}}}));
}

}  // namespace
}  // namespace lanternwick
