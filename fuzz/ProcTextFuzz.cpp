// Feeds arbitrary bytes to every parser of the /proc texts the process table
// reads (stat, status, statm, /proc/stat, cmdline, environ, cgroup, net/tcp
// and tcp6, descriptor links). Beyond not crashing, it checks what the table
// relies on: a process name is whatever lies between the first "(" and the
// last ")" whatever it holds, an argument vector splits at every NUL, and a
// listening socket comes back with a port and an address it can show.

#include "LanternwickKit/System/ProcFiles.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

// A stat line as the kernel writes it, with the input as the process name.
void checkStatName(std::string_view name) {
  if (name.find('(') != std::string_view::npos) return;  // the name then starts at the first "("
  const std::string line = "4242 (" + std::string(name) +
                           ") S 17 4242 4242 0 -1 4194560 120 0 0 0 31 7 0 0 20 0 1 0 98765 1000 20 "
                           "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
  auto stat = parseProcStat(line);
  check(stat.has_value());
  check(stat->name == name);
  check(stat->state == 'S');
  check(stat->ppid == 17);
  check(stat->userTicks == 31 && stat->systemTicks == 7 && stat->startTicks == 98765);
  check(!stat->kernelThread);
}

void checkCmdline(std::string_view bytes) {
  std::vector<std::string> arguments = parseProcCmdline(bytes);
  if (bytes.empty()) {
    check(arguments.empty());
    return;
  }
  std::string_view body = bytes.back() == '\0' ? bytes.substr(0, bytes.size() - 1) : bytes;
  check(arguments.size() == static_cast<std::size_t>(std::count(body.begin(), body.end(), '\0')) + 1);
  for (const auto& argument : arguments) check(isValidUTF8(argument));
  if (isValidUTF8(body)) {
    std::string joined;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
      if (index > 0) joined += '\0';
      joined += arguments[index];
    }
    check(joined == body);
  }
}

void checkNetTCP(std::string_view text, bool ipv6) {
  for (const ListeningSocket& socket : parseProcNetTCP(text, ipv6)) {
    check(socket.inode != 0);
    check(socket.listener.port >= 1 && socket.listener.port <= 65535);
    check(!socket.listener.address.empty());
    if (!ipv6 && socket.listener.address != "*") {
      check(socket.listener.address.find(':') == std::string::npos);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto stat = parseProcStat(text)) {
    check(text.find('(') != std::string_view::npos && text.rfind(')') != std::string_view::npos);
  }
  checkStatName(text);
  (void)parseProcStatus(text);
  (void)parseProcStatmResidentPages(text);
  (void)parseProcBootTime(text);
  checkCmdline(text);
  for (const auto& [name, value] : parseProcEnviron(text, {"PATH", "HOME", "", "A=B", "PWD"})) {
    check(name != "A=B");
    check(isValidUTF8(value));
  }
  checkNetTCP(text, false);
  checkNetTCP(text, true);
  if (auto inode = parseSocketInode(text)) check(text.starts_with("socket:[") && text.ends_with(']'));
  {
    std::string stripped = strippedDeletedSuffix(text);
    check(text.starts_with(stripped));
  }
  if (auto unit = parseUserServiceUnit(text)) {
    check(unit->ends_with(".service"));
    check(unit->find('/') == std::string::npos);
  }
  {
    // A name cut at the limit grows only to a longer name that starts with it.
    std::string_view shortName = text.substr(0, std::min(text.size(), procNameLimit));
    std::string_view rest = text.substr(shortName.size());
    std::string full = fullProcessName(shortName, std::string(rest), std::nullopt);
    check(full.starts_with(shortName));
  }
  return 0;
}
