#pragma once

// A scratch folder for the targets whose readers take a path rather than
// text: made once per run under TMPDIR (or /tmp), removed when the run ends.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lanternwick {

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lanternwick-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

  // Makes `relative` (and the folders above it) hold exactly `bytes`.
  std::string write(const std::string& relative, std::string_view bytes) const {
    const std::string file = path_ + "/" + relative;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    if (stream == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) std::abort();
    if (std::fclose(stream) != 0) std::abort();
    return file;
  }

  // Empties the folder between inputs, so no input sees another's files.
  void clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  std::string path_;
};

// One folder for the whole run of a target.
inline const ScratchFolder& scratchFolder() {
  static const ScratchFolder folder;
  return folder;
}

}  // namespace lanternwick
