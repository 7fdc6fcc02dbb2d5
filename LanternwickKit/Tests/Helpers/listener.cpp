// A program for the process-table tests: it listens on 127.0.0.1, on ::1 and on
// a dual-stack socket (all on ports the system picks), writes the three ports
// on one line, and waits until its standard input closes.
//
// With the argument "--exit-now" it ends at once, so that a test can look at a
// child that has exited and not been reaped.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

int listenOn(int family, const char* address, bool ipv6Only) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&storage);
    ipv4->sin_family = AF_INET;
    inet_pton(AF_INET, address, &ipv4->sin_addr);
    length = sizeof *ipv4;
  } else {
    int only = ipv6Only ? 1 : 0;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&storage);
    ipv6->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &ipv6->sin6_addr);
    length = sizeof *ipv6;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 4) != 0) return -1;
  length = sizeof storage;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return -1;
  return family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port)
                           : ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

}  // namespace

int main(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--exit-now") == 0) return 0;
  }
  int loopback4 = listenOn(AF_INET, "127.0.0.1", false);
  int loopback6 = listenOn(AF_INET6, "::1", true);
  int dualStack = listenOn(AF_INET6, "::", false);
  if (loopback4 < 0 || loopback6 < 0 || dualStack < 0) {
    std::perror("listen");
    return 1;
  }
  std::printf("%d %d %d\n", loopback4, loopback6, dualStack);
  std::fflush(stdout);
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
