/*
 * Turns positioned reads of a file into views of whole lines over one growing buffer. A run ends
 * at the last line feed held; the partial line after it stays put until the next call, which moves
 * it to the front and reads on behind it. Buffer, file offset and consumed count carry over
 * between calls, and a rewind reuses them when it can. Text in memory bypasses the buffer and
 * comes as a single run.
 */
#include "LanternwickKit/Sessions/TranscriptReader.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lanternwick {

TranscriptReader::TranscriptReader(std::string_view bytes) : bytes_(bytes) {}

TranscriptReader::TranscriptReader(ReadOnlyFile file, std::size_t chunkSize)
    : file_(std::move(file)), chunkSize_(std::max<std::size_t>(chunkSize, 1)) {}

std::expected<TranscriptReader, FileError> TranscriptReader::open(const std::string& path, std::size_t chunkSize) {
  std::expected<ReadOnlyFile, FileError> file = ReadOnlyFile::open(path);
  if (!file) return std::unexpected(file.error());
  return TranscriptReader(std::move(*file), chunkSize);
}

void TranscriptReader::rewind() {
  handedOut_ = false;
  // The buffer still starts at the file's first byte until a later call moves or drops its front.
  // The file offset and end flag stay as they are, because reading resumes behind the held bytes.
  if (bufferStart_ == 0 && !skippingLine_) {
    consumed_ = 0;
    const void* lastLineFeed = length_ > 0 ? ::memrchr(buffer_.get(), '\n', length_) : nullptr;
    heldRunEnd_ =
        lastLineFeed ? static_cast<std::size_t>(static_cast<const char*>(lastLineFeed) - buffer_.get()) + 1 : 0;
    return;
  }
  heldRunEnd_ = 0;
  bufferStart_ = 0;
  offset_ = 0;
  length_ = 0;
  consumed_ = 0;
  skippingLine_ = false;
  atEnd_ = false;
}

bool TranscriptReader::next(std::string_view& run) {
  if (!file_) {
    if (handedOut_ || bytes_.empty()) return false;
    handedOut_ = true;
    run = bytes_;
    return true;
  }
  if (heldRunEnd_ > 0) {
    run = std::string_view(buffer_.get(), heldRunEnd_);
    consumed_ = std::exchange(heldRunEnd_, 0);
    return true;
  }
  // The part of a line that followed the last run moves to the front.
  if (consumed_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + consumed_, length_ - consumed_);
    length_ -= consumed_;
    bufferStart_ += static_cast<off_t>(consumed_);
    consumed_ = 0;
  }
  while (true) {
    if (atEnd_) {
      // A file that ends inside a skipped line has nothing more to hand out; otherwise the bytes
      // left are a last line without a line feed.
      if (length_ == 0 || skippingLine_) return false;
      run = std::string_view(buffer_.get(), length_);
      consumed_ = length_;
      return true;
    }
    if (capacity_ - length_ < chunkSize_) {
      std::size_t capacity = std::max(capacity_ * 2, length_ + chunkSize_);
      auto grown = std::make_unique_for_overwrite<char[]>(capacity);
      if (length_ > 0) std::memcpy(grown.get(), buffer_.get(), length_);
      buffer_ = std::move(grown);
      capacity_ = capacity;
    }
    const std::size_t count = file_->readAt(buffer_.get() + length_, chunkSize_, offset_);
    if (count == 0) {
      atEnd_ = true;
      continue;
    }
    offset_ += static_cast<off_t>(count);
    // Only the new bytes can hold the line feed that ends the run.
    std::size_t searchFrom = length_;
    length_ += count;
    if (skippingLine_) {
      const void* lineFeed = std::memchr(buffer_.get(), '\n', length_);
      if (!lineFeed) {
        bufferStart_ += static_cast<off_t>(length_);
        length_ = 0;
        continue;
      }
      const std::size_t rest = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer_.get()) + 1;
      std::memmove(buffer_.get(), buffer_.get() + rest, length_ - rest);
      length_ -= rest;
      bufferStart_ += static_cast<off_t>(rest);
      skippingLine_ = false;
      // The bytes moved to the front have not been searched for a line feed past the skipped line,
      // so all of them are.
      searchFrom = 0;
    }
    // With pieces of 4 bytes, "ab\ncd\n" first gives "ab\n" and keeps "c"; the next read lands at
    // index 1 and the run is "cd\n".
    const void* lastLineFeed = ::memrchr(buffer_.get() + searchFrom, '\n', length_ - searchFrom);
    if (lastLineFeed) {
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lastLineFeed) - buffer_.get()) + 1;
      run = std::string_view(buffer_.get(), end);
      consumed_ = end;
      return true;
    }
    // Reached only when the buffer holds no line feed, so all of it is one unfinished line and can
    // be dropped whole.
    if (length_ > longestLine) {
      skippingLine_ = true;
      bufferStart_ += static_cast<off_t>(length_);
      length_ = 0;
    }
  }
}

}  // namespace lanternwick
