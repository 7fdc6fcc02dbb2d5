#pragma once

// A listening TCP socket on a port the system picks, for the process-table
// helper program and benchmark: both need real listeners for a snapshot to
// join to their processes. The socket stays open until the process ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace lanternwick {

// Listens on the given address of the family (AF_INET or AF_INET6); an IPv6
// socket accepts IPv4 connections too unless `ipv6Only`. A port of 0 lets the
// system pick one. Returns the port, or -1 when the socket cannot be opened,
// bound or asked for its port.
inline int listenOn(int family, const char* address, bool ipv6Only, int port = 0) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int reuse = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&storage);
    ipv4->sin_family = AF_INET;
    ipv4->sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &ipv4->sin_addr);
    length = sizeof *ipv4;
  } else {
    int only = ipv6Only ? 1 : 0;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&storage);
    ipv6->sin6_family = AF_INET6;
    ipv6->sin6_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET6, address, &ipv6->sin6_addr);
    length = sizeof *ipv6;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 4) != 0) return -1;
  length = sizeof storage;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return -1;
  return family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port)
                           : ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

}  // namespace lanternwick
