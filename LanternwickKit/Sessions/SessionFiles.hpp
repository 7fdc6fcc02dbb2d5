#pragma once

// Reading the files agent tools write: small status files read whole with a
// size limit, and transcripts read in pieces. Both only ever read regular
// files, opened without blocking, so a FIFO or a device put where a file was
// expected is refused at once instead of hanging or filling memory.

#include "LanternwickKit/Platform/Files.hpp"

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <string>

namespace lanternwick {

// The whole content of a regular file of at most `limit` bytes; an error for
// anything else (missing, not a regular file, larger than the limit).
[[nodiscard]] std::expected<std::string, FileError> readSmallRegularFile(const std::string& path, std::size_t limit);

// A regular file opened for reading; closed when it goes.
class ReadOnlyFile {
 public:
  [[nodiscard]] static std::expected<ReadOnlyFile, FileError> open(const std::string& path);

  // Takes over an open descriptor.
  explicit ReadOnlyFile(int descriptor) : descriptor_(descriptor) {}

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // Reads up to `size` bytes at `offset`; 0 at the end of the file or when
  // reading fails.
  std::size_t readAt(char* buffer, std::size_t size, off_t offset) const;

 private:
  int descriptor_ = -1;
};

}  // namespace lanternwick
