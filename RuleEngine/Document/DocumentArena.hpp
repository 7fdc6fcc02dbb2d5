#pragma once

// The storage behind the document tree: an arena of blocks that holds the
// texts and lists of one document, and the builder the parsers fill it with.
// Only the parsers and Node.cpp use this header.

#include "RuleEngine/Document/Node.hpp"

#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace lanternwick {

// Refused by every parser: a line or column of the tree must fit in 32 bits.
inline constexpr std::size_t maximumDocumentBytes = (std::size_t{1} << 32) - 1;
inline constexpr const char* documentTooLargeMessage = "The file is 4 GiB or larger, too large to read";

class alignas(16) DocumentArena {
 public:
  // A new arena with one reference, its first block sized for about
  // `expectedBytes`.
  static DocumentArena* create(std::size_t expectedBytes);

  void retain() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
  void release() noexcept {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(this);
  }

  // `bytes` of memory aligned to 8, alive as long as the arena.
  void* allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(limit_ - cursor_) < bytes) return allocateSlow(bytes);
    void* memory = cursor_;
    cursor_ += bytes;
    return memory;
  }

  // Keeps another arena alive as long as this one (values stored here point
  // into it); takes one reference.
  void keep(DocumentArena* other);

  DocumentArena(const DocumentArena&) = delete;
  DocumentArena& operator=(const DocumentArena&) = delete;

 private:
  struct Block {
    void* memory;
    std::size_t size;
  };

  explicit DocumentArena(std::size_t firstBlockSize) : nextBlockSize_(firstBlockSize) {}
  ~DocumentArena();
  void* allocateSlow(std::size_t bytes);
  // Frees an arena and every kept arena it held the last reference to, with a
  // list instead of recursion: a long chain of built values cannot exhaust
  // the stack.
  static void destroy(DocumentArena* arena) noexcept;

  std::atomic<std::size_t> references_{1};
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t nextBlockSize_;
  std::size_t allocatedBytes_ = 0;
  std::vector<Block> blocks_;
  std::vector<DocumentArena*> kept_;
};

// Bytes of freed arena blocks kept for the next document, at most
// `cachedBlockLimit`, so re-reading a large file does not fault its memory in
// again. Releasing them gives the memory back.
inline constexpr std::size_t cachedBlockLimit = std::size_t{64} << 20;
std::size_t cachedDocumentBytes();
void releaseCachedDocumentBlocks();

// What the parsers build a tree with. The values it makes are stored values
// of its arena: they hold no reference and may only be moved (never copied)
// until they are placed in a list or passed to finish.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(std::size_t expectedBytes) : arena_(DocumentArena::create(expectedBytes)) {}
  ~DocumentBuilder() { arena_->release(); }
  DocumentBuilder(const DocumentBuilder&) = delete;
  DocumentBuilder& operator=(const DocumentBuilder&) = delete;

  Value string(std::string_view text);
  // The lists are copied, at their exact size, into the arena; their values
  // must be stored values of this builder (or scalars).
  Value object(std::span<const Member> members);
  Value array(std::span<const Node> elements);
  Member member(std::string_view key, SourceLocation keyLocation, Node valueNode);
  // The stored key text of a member this builder made, and a member whose key
  // is such a text, shared rather than stored again.
  Value storedKey(const Member& member) const {
    return Value(Value::Kind::string, member.key_.arena(), member.key_.bits_);
  }
  Member member(const Value& storedKey, SourceLocation keyLocation, Node valueNode);

  // The root of the finished document, holding the arena.
  Node finish(Node root);

 private:
  void adopt(Value& value, std::vector<DocumentArena*>& foreign);

  DocumentArena* arena_;
};

}  // namespace lanternwick
