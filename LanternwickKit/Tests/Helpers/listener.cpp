// A program for the process-table tests: it listens on 127.0.0.1, on ::1 and on
// a dual-stack socket (all on ports the system picks), writes the three ports
// on one line, and waits until its standard input closes.
//
// With the argument "--exit-now" it ends at once, so that a test can look at a
// child that has exited and not been reaped.

#include "LanternwickKit/Tests/Helpers/ListeningSocket.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>

using lanternwick::listenOn;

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
