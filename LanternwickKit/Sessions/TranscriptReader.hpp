#pragma once

// A transcript handed out in runs of whole lines, from memory or from a file
// read in pieces, so that a transcript of several gigabytes is read in bounded
// memory. Files are read, never mapped: an agent may truncate its transcript
// while it is read, which through a mapping would kill the app.

#include "LanternwickKit/Platform/ReadOnlyFile.hpp"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class TranscriptReader {
 public:
  static constexpr std::size_t defaultChunkSize = std::size_t{1} << 20;
  // Lines longer than this are passed over by the parsers and the search, so
  // that reading in pieces keeps at most this much of one line in memory.
  static constexpr std::size_t longestLine = std::size_t{64} << 20;

  // The whole transcript, already in memory; it must outlive the reader.
  explicit TranscriptReader(std::string_view bytes);

  // A transcript file, read `chunkSize` bytes at a time (at least one).
  [[nodiscard]] static std::expected<TranscriptReader, FileError> open(const std::string& path,
                                                                       std::size_t chunkSize = defaultChunkSize);

  // The next run of whole lines: it ends just after a line feed, or at the end
  // of the transcript for a last line without one. False when nothing is left.
  // The run stays valid until the next call.
  bool next(std::string_view& run);

  // Back to the start. What is still held from the start of the file is
  // handed out again without reading it a second time.
  void rewind();

 private:
  TranscriptReader(ReadOnlyFile file, std::size_t chunkSize);

  std::string_view bytes_;  // the transcript in memory
  bool handedOut_ = false;
  std::optional<ReadOnlyFile> file_;
  std::size_t chunkSize_ = defaultChunkSize;
  off_t offset_ = 0;  // of the next unread byte of the file
  // The carried part of a line, then the new piece; not zero-filled on growth.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::size_t consumed_ = 0;    // bytes of the buffer already handed out
  off_t bufferStart_ = 0;       // the file offset of the buffer's first byte
  std::size_t heldRunEnd_ = 0;  // after a rewind: the end of the whole lines already held
  bool skippingLine_ = false;   // inside a line longer than `longestLine`
  bool atEnd_ = false;
};

}  // namespace lanternwick
