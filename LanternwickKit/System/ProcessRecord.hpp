#pragma once

// How the services see other processes: one process, one reading of the whole
// table, and the identity that tells a later reading whether a process is still
// the one that was seen. Plain values; nothing refers back into the system.

#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

// One listening TCP socket of a process.
struct Listener {
  std::int64_t port = 0;  // host byte order, 1 to 65535
  std::string address;    // "*" when bound to every address, else numeric text ("127.0.0.1", "::1")

  // True for "127.*", "::1", "localhost" and IPv4 loopback mapped into IPv6
  // ("::ffff:127.0.0.1"); "*" is not loopback.
  bool isLoopback() const;

  bool operator==(const Listener&) const = default;
};

struct ProcessRecord {
  std::int32_t pid = 0;
  std::int32_t ppid = 0;
  std::uint32_t uid = 0;  // effective user id
  std::string name;
  Date startTime{};
  std::optional<std::string> executablePath;
  std::vector<std::string> arguments;              // argument zero included
  std::map<std::string, std::string> environment;  // only the names the reader was asked for
  std::optional<std::string> cwd;
  std::optional<std::uint64_t> cpuTimeNanos;  // user plus system
  std::optional<std::uint64_t> residentBytes;
  std::vector<Listener> listeners;  // each (port, address) pair once
  // The service unit of the user's service manager the process runs in
  // ("vite.service"); none for a process in a terminal's or session's scope.
  // Read for listening processes only.
  std::optional<std::string> serviceUnit;
  // The pid of the session's leader (setsid's process); 0 when unknown.
  std::int32_t sessionID = 0;

  // The last non-empty component of the executable path, else `name`.
  std::string displayName() const;

  bool operator==(const ProcessRecord&) const = default;
};

// Process ids are reused, so a process is named by its id and its start time.
struct ProcessIdentity {
  std::int32_t pid = 0;
  Date startTime{};

  static ProcessIdentity of(const ProcessRecord& record) { return {record.pid, record.startTime}; }

  bool operator==(const ProcessIdentity&) const = default;
};

struct ProcessSnapshot {
  std::map<std::int32_t, ProcessRecord> processes;
  Date takenAt{};
  std::uint32_t currentUID = 0;

  // Keyed by pid; of two records with the same pid the first is kept.
  static ProcessSnapshot fromRecords(std::vector<ProcessRecord> records, Date takenAt, std::uint32_t currentUID);

  const ProcessRecord* find(std::int32_t pid) const;

  // The record's ancestors in this snapshot, nearest first. The walk stops below
  // pid 2, at a parent missing from the snapshot, or where the links loop.
  std::vector<const ProcessRecord*> ancestors(const ProcessRecord& record) const;

  // Whether `pid` stands for the system's first process as far as "the terminal
  // that started it has gone" is concerned. On a desktop an orphan is re-parented
  // to the user's service manager (systemd --user, itself a child of pid 1), not
  // to pid 1, so that manager counts as the first process as well.
  bool isSystemFirstProcess(std::int32_t pid) const;

  bool operator==(const ProcessSnapshot&) const = default;
};

// True when any string of any command line equals `folder` or starts with
// `folder` followed by "/", or the same for the folder's real path (links
// resolved), since the kernel reports executables and working folders
// resolved. No case folding.
bool isPathInUse(std::string_view folder, const std::vector<std::vector<std::string>>& commandLines);

// JSON: a listener as {"port", "address"}; an identity as {"pid", "startTime"}
// with the start time in seconds since 1 January 2001, as every stored date.
constexpr auto jsonFields(std::type_identity<Listener>) {
  return std::tuple{requiredKey("port", &Listener::port), requiredKey("address", &Listener::address)};
}
// A process id stored as a JSON integer; one outside 32 bits is refused.
struct ProcessIDCoding {
  static void decode(const DecodingNode& node, std::int32_t& out);
  static Value encode(std::int32_t pid) { return Value::number(static_cast<double>(pid)); }
};

constexpr auto jsonFields(std::type_identity<ProcessIdentity>) {
  return std::tuple{codedKey<ProcessIDCoding>("pid", &ProcessIdentity::pid),
                    codedKey<ReferenceDateCoding>("startTime", &ProcessIdentity::startTime)};
}

// A process as the screen kit's fixtures give it; the environment and the
// session leader are left out (nothing shows them).
constexpr auto jsonFields(std::type_identity<ProcessRecord>) {
  return std::tuple{codedKey<ProcessIDCoding>("pid", &ProcessRecord::pid),
                    codedKeyOrDefault<ProcessIDCoding>("ppid", &ProcessRecord::ppid),
                    codedKeyOrDefault<IntegerCoding<std::uint32_t>>("uid", &ProcessRecord::uid),
                    keyOrEmpty("name", &ProcessRecord::name),
                    codedKey<ReferenceDateCoding>("startTime", &ProcessRecord::startTime),
                    optionalKey("executablePath", &ProcessRecord::executablePath),
                    keyOrEmpty("arguments", &ProcessRecord::arguments),
                    optionalKey("cwd", &ProcessRecord::cwd),
                    optionalCodedKey<IntegerCoding<std::uint64_t>>("cpuTimeNanos", &ProcessRecord::cpuTimeNanos),
                    optionalCodedKey<IntegerCoding<std::uint64_t>>("residentBytes", &ProcessRecord::residentBytes),
                    keyOrEmpty("listeners", &ProcessRecord::listeners),
                    optionalKey("serviceUnit", &ProcessRecord::serviceUnit)};
}

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::ProcessIdentity> {
  std::size_t operator()(const lanternwick::ProcessIdentity& identity) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(identity.pid);
    std::size_t time = std::hash<std::int64_t>{}(identity.startTime.time_since_epoch().count());
    return seed ^ (time + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  }
};

template <>
struct std::hash<lanternwick::Listener> {
  std::size_t operator()(const lanternwick::Listener& listener) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(listener.port);
    return seed ^ (std::hash<std::string>{}(listener.address) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  }
};
