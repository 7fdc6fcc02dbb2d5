#pragma once

// Test fixtures for code that touches the machine: a temporary folder removed
// afterwards (the shared `TemporaryFolder`), environment variables set for the
// length of a test (HOME, the XDG folders, SHELL, PATH), so no test ever reads
// or writes the real home folder, and the permission bits of a file such code
// wrote.

#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// Sets (or, with nothing, unsets) an environment variable and puts the old
// value back when it goes out of scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) old_ = old;
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A temporary folder that is the home folder, with the XDG data, cache and
// config homes unset, for the length of a test.
class TemporaryHome {
 public:
  TemporaryHome()
      : home_(),
        homeVariable_("HOME", home_.path()),
        data_("XDG_DATA_HOME", std::nullopt),
        cache_("XDG_CACHE_HOME", std::nullopt),
        config_("XDG_CONFIG_HOME", std::nullopt) {}
  const std::string& path() const { return home_.path(); }
  std::string operator/(const std::string& name) const { return home_ / name; }

 private:
  TemporaryFolder home_;
  ScopedVariable homeVariable_;
  ScopedVariable data_;
  ScopedVariable cache_;
  ScopedVariable config_;
};

// Writes a test file, making the folders above it first.
inline void writeTestFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The permission bits of the file or folder; a failing expectation when it
// cannot be looked at.
inline mode_t modeOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace lanternwick
