#pragma once

// A small volume of its own, mounted inside a temporary folder for one test,
// for the rules of trashes on other volumes; and another user's folder on it
// (the tests run as root and hand folders to another uid). Both need root:
// `mounted()` says whether the volume is there.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace lanternwick {

class OtherVolume {
 public:
  explicit OtherVolume(const std::string& path) : path_(path) {
    std::filesystem::create_directories(path_);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
  }
  ~OtherVolume() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  OtherVolume(const OtherVolume&) = delete;
  OtherVolume& operator=(const OtherVolume&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A uid no test user has.
inline constexpr uid_t otherUser = 4242;

// A folder of `otherUser`'s with the given mode.
inline void makeOthersFolder(const std::string& path, mode_t mode) {
  std::filesystem::create_directories(path);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  ASSERT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
}

}  // namespace lanternwick
