// A program for the process-table tests: it listens on 127.0.0.1, on ::1 and on
// a dual-stack socket (all on ports the system picks), writes the three ports
// on one line, and waits until its standard input closes.
//
// With the argument "--exit-now" it ends at once, so that a test can look at a
// child that has exited and not been reaped. With "--port N" it listens on
// 127.0.0.1 port N only, as a server restarted on its port would. With
// "--worker" it forks once it listens, and the child holds the same sockets
// and waits as well, as a reloader's worker does.

#include "LanternwickKit/Tests/Helpers/ListeningSocket.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using lanternwick::listenOn;

int main(int argc, char** argv) {
  int fixedPort = -1;
  bool worker = false;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--exit-now") == 0) return 0;
    if (std::strcmp(argv[index], "--worker") == 0) worker = true;
    if (std::strcmp(argv[index], "--port") == 0 && index + 1 < argc) fixedPort = std::atoi(argv[++index]);
  }
  if (fixedPort >= 0) {
    int port = listenOn(AF_INET, "127.0.0.1", false, fixedPort);
    if (port < 0) {
      std::perror("listen");
      return 1;
    }
    std::printf("%d\n", port);
  } else {
    int loopback4 = listenOn(AF_INET, "127.0.0.1", false);
    int loopback6 = listenOn(AF_INET6, "::1", true);
    int dualStack = listenOn(AF_INET6, "::", false);
    if (loopback4 < 0 || loopback6 < 0 || dualStack < 0) {
      std::perror("listen");
      return 1;
    }
    std::printf("%d %d %d\n", loopback4, loopback6, dualStack);
  }
  std::fflush(stdout);
  if (worker && fork() < 0) {
    std::perror("fork");
    return 1;
  }
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
