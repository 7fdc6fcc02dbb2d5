#pragma once

// Reading a file in pieces, at offsets (transcripts, the start of a large
// file; small files are read whole with the shared `readFile`). Only a regular
// file is opened, without blocking, so a FIFO or a device put where a file was
// expected is refused at once instead of hanging or filling memory.

#include "LanternwickKit/Platform/FileDescriptor.hpp"
#include "LanternwickKit/Platform/Files.hpp"

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <string>
#include <utility>

namespace lanternwick {

// A regular file opened for reading; closed when it goes.
class ReadOnlyFile {
 public:
  [[nodiscard]] static std::expected<ReadOnlyFile, FileError> open(const std::string& path);

  // Takes over an open descriptor.
  explicit ReadOnlyFile(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

  // Reads up to `size` bytes at `offset`; 0 at the end of the file or when
  // reading fails.
  std::size_t readAt(char* buffer, std::size_t size, off_t offset) const;

 private:
  FileDescriptor descriptor_;
};

}  // namespace lanternwick
