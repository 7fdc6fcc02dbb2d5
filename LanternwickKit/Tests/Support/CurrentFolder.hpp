#pragma once

// Makes a folder the program's current folder for the length of a test and
// goes back afterwards.

#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <string>

namespace lanternwick {

class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& folder) {
    char old[PATH_MAX];
    if (::getcwd(old, sizeof old) != nullptr) old_ = old;
    EXPECT_EQ(::chdir(folder.c_str()), 0) << folder;
  }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;
  ~ScopedCurrentFolder() {
    if (!old_.empty()) (void)::chdir(old_.c_str());
  }

 private:
  std::string old_;
};

}  // namespace lanternwick
