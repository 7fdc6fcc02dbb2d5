/*
 * Turns the text of /proc files and links into typed values. The parsers share a few local helpers
 * that cut text into lines and columns as views of the caller's buffer, and that accept a number
 * only when the whole column is one. Results own their strings, so the buffer may go once a parser
 * returns. A missing or malformed required field makes a single-record parser return nothing,
 * while in the socket table it costs only that row. The last functions work on names instead: they
 * undo the kernel's cut of a process name and find a service unit in a cgroup path.
 */
#include "LanternwickKit/System/ProcFiles.hpp"

#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace lanternwick {
namespace {

// Splits at runs of blanks (spaces and tabs), as the kernel pads its columns;
// stops once `limit` fields are found, for lines whose tail is of no use.
std::vector<std::string_view> fields(std::string_view line, std::size_t limit = std::string_view::npos) {
  std::vector<std::string_view> result;
  std::size_t index = 0;
  while (index < line.size() && result.size() < limit) {
    while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) ++index;
    std::size_t start = index;
    while (index < line.size() && line[index] != ' ' && line[index] != '\t') ++index;
    // Trailing blanks leave `start` at the end of the line; without this test they would add an
    // empty last field.
    if (index > start) result.push_back(line.substr(start, index - start));
  }
  return result;
}

// Reads a number only if it fills the whole text: "12a", "", " 12" and "+12" give none, as does a
// value too large for `Number` or a minus sign on an unsigned one.
template <typename Number>
std::optional<Number> decimal(std::string_view text) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> hexWord(std::string_view text) {
  // Eight hex digits are exactly 32 bits, so no accepted text can overflow the word.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Calls `visit` with each line, its newline removed. Empty lines in the middle are visited too,
// but a newline at the very end starts no further line.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    visit(line);
    // Must come before the removal below: npos + 1 wraps to 0, which would remove nothing and
    // repeat the last line forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6).
std::optional<Listener> parseAddress(std::string_view text, bool ipv6) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view address = text.substr(0, colon);
  std::optional<std::uint32_t> port = hexWord(text.substr(colon + 1));
  // hexWord lets through up to eight digits, so the 16-bit range of a port has to be checked here.
  if (!port || *port == 0 || *port > 65535) return std::nullopt;

  std::uint32_t words[4] = {0, 0, 0, 0};
  const std::size_t wordCount = ipv6 ? 4 : 1;
  // With the exact length known, each eight-digit slice in the loop below lies inside the text.
  if (address.size() != wordCount * 8) return std::nullopt;
  bool allZero = true;
  for (std::size_t index = 0; index < wordCount; ++index) {
    std::optional<std::uint32_t> word = hexWord(address.substr(index * 8, 8));
    if (!word) return std::nullopt;
    words[index] = *word;
    allZero = allZero && *word == 0;
  }

  Listener listener;
  // The port is printed as a plain number, unlike the address, and needs no byte swap: "1F90" is
  // 8080.
  listener.port = *port;
  if (allZero) {
    listener.address = "*";
    return listener;
  }
  char buffer[INET6_ADDRSTRLEN] = {};
  if (ipv6) {
    in6_addr raw;
    std::memcpy(&raw, words, sizeof raw);
    if (!inet_ntop(AF_INET6, &raw, buffer, sizeof buffer)) return std::nullopt;
  } else {
    in_addr raw;
    std::memcpy(&raw, words, sizeof raw);
    if (!inet_ntop(AF_INET, &raw, buffer, sizeof buffer)) return std::nullopt;
  }
  listener.address = buffer;
  return listener;
}

}  // namespace

std::optional<ProcStat> parseProcStat(std::string_view text) {
  std::size_t open = text.find('(');
  // Searching from the right keeps a name's own brackets: "7 (a) b) S 1" has the name "a) b", and
  // the columns after it still begin with the state.
  std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;

  // After the name: state (field 3), ppid (4), session (6) ... utime (14), stime (15) ... starttime (22),
  // vsize (23), rss (24). The fifty-odd fields after rss are not needed, and
  // splitting them would be most of the work done outside the kernel to read a process.
  std::vector<std::string_view> rest = fields(text.substr(close + 1), 22);
  // rest[i] is field i + 3, so ppid (4) is rest[1], utime (14) is rest[11] and starttime (22) is
  // rest[19]. Twenty columns are the fewest that reach the start time.
  if (rest.size() < 20 || rest[0].size() != 1) return std::nullopt;
  std::optional<std::int32_t> ppid = decimal<std::int32_t>(rest[1]);
  std::optional<std::int32_t> session = decimal<std::int32_t>(rest[3]);
  std::optional<std::uint64_t> userTicks = decimal<std::uint64_t>(rest[11]);
  std::optional<std::uint64_t> systemTicks = decimal<std::uint64_t>(rest[12]);
  std::optional<std::uint64_t> startTicks = decimal<std::uint64_t>(rest[19]);
  if (!ppid || !session || !userTicks || !systemTicks || !startTicks) return std::nullopt;

  ProcStat stat;
  stat.name = std::string(text.substr(open + 1, close - open - 1));
  stat.state = rest[0][0];
  stat.ppid = *ppid;
  stat.session = *session;
  stat.userTicks = *userTicks;
  stat.systemTicks = *systemTicks;
  stat.startTicks = *startTicks;
  // The resident size is optional: a line that ends before field 24, or an unreadable number
  // there, leaves it empty without refusing the record.
  if (rest.size() >= 22) stat.residentPages = decimal<std::uint64_t>(rest[21]);
  // The flags word (field 9) marks the kernel's threads with PF_KTHREAD.
  constexpr std::uint32_t kernelThreadFlag = 0x00200000;
  // Unreadable flags leave kernelThread false, so the process counts as an ordinary one.
  if (std::optional<std::uint32_t> flags = decimal<std::uint32_t>(rest[6])) {
    stat.kernelThread = (*flags & kernelThreadFlag) != 0;
  }
  return stat;
}

std::optional<ProcStatus> parseProcStatus(std::string_view text) {
  std::optional<std::int32_t> threadGroup;
  std::optional<std::uint32_t> uid;
  // The first readable line of each kind wins; a malformed one leaves its value empty, so a later
  // line can still fill it.
  forEachLine(text, [&](std::string_view line) {
    if (!threadGroup && line.starts_with("Tgid:")) {
      std::vector<std::string_view> values = fields(line.substr(5));
      if (values.size() == 1) threadGroup = decimal<std::int32_t>(values[0]);
    } else if (!uid && line.starts_with("Uid:")) {
      std::vector<std::string_view> ids = fields(line.substr(4));
      // The line lists the real, effective, saved and file system ids in that order: "Uid: 1000 0
      // 0 0" gives 0, the effective one.
      if (ids.size() >= 2) uid = decimal<std::uint32_t>(ids[1]);
    }
  });
  if (!threadGroup || !uid) return std::nullopt;
  return ProcStatus{*threadGroup, *uid};
}

std::optional<std::uint64_t> parseProcStatmResidentPages(std::string_view text) {
  // fields() does not treat a newline as a blank. In "1200 340\n" the second column would be
  // "340\n", which decimal() refuses.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::vector<std::string_view> numbers = fields(text);
  if (numbers.size() < 2) return std::nullopt;
  return decimal<std::uint64_t>(numbers[1]);
}

std::optional<std::int64_t> parseProcBootTime(std::string_view text) {
  std::optional<std::int64_t> result;
  forEachLine(text, [&](std::string_view line) {
    if (result || !line.starts_with("btime ")) return;
    std::vector<std::string_view> parts = fields(line);
    if (parts.size() == 2) result = decimal<std::int64_t>(parts[1]);
  });
  return result;
}

std::vector<std::string> parseProcCmdline(std::string_view bytes) {
  std::vector<std::string> arguments;
  if (bytes.empty()) return arguments;
  // Only the last terminator goes. "a\0\0" becomes "a\0" and gives "a" and an empty argument;
  // keeping the terminator would add another empty one.
  if (bytes.back() == '\0') bytes.remove_suffix(1);
  // The loop ends at a missing NUL and not at empty bytes, because an empty remainder is itself an
  // argument.
  while (true) {
    std::size_t end = bytes.find('\0');
    arguments.push_back(repairedUTF8(bytes.substr(0, end)));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return arguments;
}

std::map<std::string, std::string> parseProcEnviron(std::string_view bytes, const std::set<std::string>& names) {
  std::map<std::string, std::string> environment;
  if (names.empty()) return environment;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\0');
    std::string_view entry = bytes.substr(0, end);
    // The first "=" ends the name, so "A=b=c" gives A the value "b=c".
    std::size_t equals = entry.find('=');
    if (equals != std::string_view::npos) {
      auto name = names.find(std::string(entry.substr(0, equals)));
      if (name != names.end()) environment[*name] = repairedUTF8(entry.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return environment;
}

std::vector<ListeningSocket> parseProcNetTCP(std::string_view text, bool ipv6) {
  constexpr std::string_view listenState = "0A";
  std::vector<ListeningSocket> sockets;
  forEachLine(text, [&](std::string_view line) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...
    std::vector<std::string_view> columns = fields(line);
    // The heading row drops out because its first column, "sl", has no colon at the end. Ten
    // columns are needed to reach the inode at index 9; each pair joined by a colon counts as one
    // column.
    if (columns.size() < 10 || !columns[0].ends_with(':') || columns[3] != listenState) return;
    std::optional<Listener> listener = parseAddress(columns[1], ipv6);
    std::optional<std::uint32_t> uid = decimal<std::uint32_t>(columns[7]);
    std::optional<std::uint64_t> inode = decimal<std::uint64_t>(columns[9]);
    if (!listener || !uid || !inode || *inode == 0) return;
    sockets.push_back({*inode, *uid, std::move(*listener)});
  });
  return sockets;
}

std::optional<std::uint64_t> parseSocketInode(std::string_view link) {
  constexpr std::string_view prefix = "socket:[";
  if (!link.starts_with(prefix) || !link.ends_with(']')) return std::nullopt;
  // For "socket:[12345]" this takes 14 - 8 - 1 = 5 characters after the prefix. Empty brackets
  // give an empty text, which decimal() refuses.
  return decimal<std::uint64_t>(link.substr(prefix.size(), link.size() - prefix.size() - 1));
}

std::string strippedDeletedSuffix(std::string_view link) {
  constexpr std::string_view deleted = " (deleted)";
  // At most one suffix is removed, so "/a (deleted) (deleted)" becomes "/a (deleted)".
  if (link.ends_with(deleted)) link.remove_suffix(deleted.size());
  return std::string(link);
}

std::string fullProcessName(std::string_view shortName, const std::optional<std::string>& executablePath,
                            const std::optional<std::string>& firstArgument) {
  // A name shorter than the limit was not cut and is already complete.
  if (shortName.size() != procNameLimit) return std::string(shortName);
  for (const std::optional<std::string>* path : {&executablePath, &firstArgument}) {
    if (!*path) continue;
    const std::string base = lastPathComponent(**path);
    // Only a strictly longer name adds anything: "gnome-terminal-" is 15 bytes, and an executable
    // called "gnome-terminal-server" completes it.
    if (base.size() > shortName.size() && base.starts_with(shortName)) return std::string(base);
  }
  return std::string(shortName);
}

}  // namespace lanternwick

namespace lanternwick {

std::optional<std::string> parseUserServiceUnit(std::string_view cgroupText) {
  // systemd's own hierarchy names the unit; on a machine with only the
  // unified hierarchy that is the "0::" line.
  std::optional<std::string_view> path;
  std::optional<std::string_view> unified;
  while (!cgroupText.empty()) {
    std::size_t end = cgroupText.find('\n');
    std::string_view line = cgroupText.substr(0, end);
    cgroupText.remove_prefix(end == std::string_view::npos ? cgroupText.size() : end + 1);
    // "hierarchy:controllers:path"; the unified hierarchy is "0::".
    std::size_t first = line.find(':');
    // Only the first two colons separate columns; the path may hold more.
    std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    if (line.starts_with("0::")) unified = line.substr(second + 1);
    if (controllers == "name=systemd") path = line.substr(second + 1);
  }
  // The choice waits until every line is read, so the order of the hierarchies in the file does
  // not matter.
  if (!path) path = unified;
  if (!path) return std::nullopt;

  bool belowUserManager = false;
  std::optional<std::string_view> innermost;
  std::string_view rest = *path;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view piece = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (!belowUserManager) {
      // "user@1000.service": the user's service manager, whose units follow.
      std::string_view digits = piece;
      if (digits.starts_with("user@") && digits.ends_with(".service")) {
        digits = digits.substr(5, digits.size() - 5 - 8);
        belowUserManager =
            !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      }
      continue;
    }
    // Each match replaces the one before, so the deepest unit wins. Slices and plain subgroups are
    // passed over: "vite.service/worker" still gives "vite.service".
    if (piece.ends_with(".service") || piece.ends_with(".scope")) innermost = piece;
  }
  // A scope nested inside a service is the innermost unit, and so yields none.
  if (!innermost || !innermost->ends_with(".service")) return std::nullopt;
  return std::string(*innermost);
}

}  // namespace lanternwick
