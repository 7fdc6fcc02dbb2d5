#pragma once

// The user-defaults database: small values the app keeps between runs under
// named keys (the settings record, notification state, the last rule-pack
// check). Stored as one JSON object in "<config home>/Lanternwick/defaults.json",
// read once when opened, kept in memory, and rewritten whole and atomically
// (mode 0600) on every change.
//
// Safe to use from several threads; one instance per file is meant to be
// shared (the application model owns it).

#include "LanternwickKit/Platform/Files.hpp"
#include "RuleEngine/Document/Node.hpp"

#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class UserDefaults {
 public:
  // The standard file: "<config home>/Lanternwick/defaults.json".
  static std::string standardFilePath();

  // More than the app's own values ever take: a larger file is not read.
  static constexpr std::size_t fileSizeLimit = 8 * 1024 * 1024;

  // Opens the database kept in `filePath`. A missing file is an empty
  // database; a file that is not a JSON object, or is larger than
  // `fileSizeLimit`, reads as empty too, and is kept beside the new one
  // (".unreadable" appended) when the database is first written, so a hand
  // edit gone wrong loses nothing.
  explicit UserDefaults(std::string filePath = standardFilePath());

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& filePath() const { return filePath_; }

  // The value stored under a key, or nothing.
  std::optional<Value> value(std::string_view key) const;
  // The value when it is of that kind, else nothing.
  std::optional<std::string> string(std::string_view key) const;
  std::optional<double> number(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;

  // Stores (or replaces) a value and rewrites the file, unless the key holds
  // that value already (a screen saves what it shows over and over). The
  // value is kept in memory even when the file can't be written; the error
  // says why.
  [[nodiscard]] std::expected<void, FileError> setValue(std::string_view key, Value value);
  [[nodiscard]] std::expected<void, FileError> setString(std::string_view key, std::string text);
  [[nodiscard]] std::expected<void, FileError> setNumber(std::string_view key, double number);
  [[nodiscard]] std::expected<void, FileError> setBoolean(std::string_view key, bool flag);
  // Removes a key; a key that isn't there changes nothing on disk.
  [[nodiscard]] std::expected<void, FileError> removeValue(std::string_view key);

  // How many times this database rewrote its file.
  std::size_t fileWrites() const;

 private:
  [[nodiscard]] std::expected<void, FileError> writeLocked();

  std::string filePath_;
  mutable std::mutex lock_;
  std::map<std::string, Value, std::less<>> values_;
  bool keepUnreadableFile_ = false;
  std::size_t fileWrites_ = 0;
};

}  // namespace lanternwick
