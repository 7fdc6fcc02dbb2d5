// Feeds arbitrary bytes to the reading of the kernel's socket-diagnostics
// replies, as one receive from the netlink socket gives them. Beyond not
// crashing, it checks that a batch is never both ended and failed, that every
// socket read is a listening one with an inode and a port, and that the
// sockets written back as replies (with the dump's end) read back the same.

#include "LanternwickKit/System/SocketDiagnostics.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

void append(std::string& bytes, const void* data, std::size_t size) {
  bytes.append(static_cast<const char*>(data), size);
}

std::string reply(const ListeningSocket& socket) {
  struct {
    nlmsghdr header;
    inet_diag_msg message;
  } record{};
  record.header.nlmsg_len = NLMSG_LENGTH(sizeof(inet_diag_msg));
  record.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  record.message.idiag_state = 10;
  record.message.idiag_inode = static_cast<std::uint32_t>(socket.inode);
  record.message.idiag_uid = socket.uid;
  record.message.id.idiag_sport = htons(static_cast<std::uint16_t>(socket.listener.port));
  const std::string& address = socket.listener.address;
  if (address == "*") {
    record.message.idiag_family = AF_INET;
  } else {
    record.message.idiag_family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
    check(inet_pton(record.message.idiag_family, address.c_str(), record.message.id.idiag_src) == 1);
  }
  std::string bytes;
  append(bytes, &record, sizeof record);
  bytes.resize(NLMSG_ALIGN(bytes.size()), '\0');
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SocketDiagnosticsBatch batch =
      parseSocketDiagnostics(std::string_view(reinterpret_cast<const char*>(data), size));
  check(!(batch.failed && batch.finished));
  std::string written;
  for (const ListeningSocket& socket : batch.sockets) {
    check(socket.inode != 0 && socket.listener.port > 0 && socket.listener.port <= 65535);
    check(!socket.listener.address.empty());
    written += reply(socket);
  }
  nlmsghdr done{};
  done.nlmsg_len = NLMSG_LENGTH(sizeof(int));
  done.nlmsg_type = NLMSG_DONE;
  append(written, &done, sizeof done);
  written.resize(written.size() + sizeof(int), '\0');

  const SocketDiagnosticsBatch reread = parseSocketDiagnostics(written);
  check(reread.finished && !reread.failed);
  check(reread.sockets == batch.sockets);
  return 0;
}
