#include "RuleEngine/Document/DocumentArena.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace lanternwick {
namespace {

// Blocks below this size come from the allocator as they are. Larger ones are
// mapped from the kernel and unmapped when let go, never handed to malloc:
// glibc raises its mmap threshold each time it frees a mapped chunk, so after
// a few large documents it would serve their blocks from its heap, which
// keeps every page it once held. A bounded cache keeps some for reuse. From a
// huge page up, a block is aligned to it and offered to the kernel for huge
// pages (one fault instead of 512).
constexpr std::size_t smallBlockLimit = std::size_t{64} << 10;
constexpr std::size_t hugePage = std::size_t{2} << 20;
constexpr std::size_t blockGranule = std::size_t{1} << 20;
constexpr std::size_t largestGrowth = std::size_t{8} << 20;
constexpr std::size_t cachedBlockCount = 64;

struct BlockCache {
  std::mutex mutex;
  std::vector<std::pair<void*, std::size_t>> blocks;
  std::size_t bytes = 0;
};

BlockCache& blockCache() {
  static BlockCache* cache = new BlockCache;  // never destroyed: arenas may outlive static destruction
  return *cache;
}

std::size_t roundedBlockSize(std::size_t bytes) {
  if (bytes < smallBlockLimit) return (bytes + 63) & ~std::size_t{63};
  if (bytes >= hugePage) return (bytes + blockGranule - 1) & ~(blockGranule - 1);
  std::size_t size = smallBlockLimit;
  while (size < bytes) size *= 2;
  return size;
}

// A mapping of `size` bytes (a multiple of the page size), aligned to a huge
// page when it is at least one: a little more is mapped and the ends cut off.
void* mapBlock(std::size_t size) {
  const std::size_t alignment = size >= hugePage ? hugePage : 0;
  const std::size_t mapped = size + alignment;
  void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  if (alignment == 0) return memory;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  if (aligned > start) ::munmap(memory, aligned - start);
  if (const std::uintptr_t end = aligned + size; end < start + mapped) {
    ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
  }
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void freeBlock(void* memory, std::size_t size) {
  if (size >= smallBlockLimit) {
    ::munmap(memory, size);
  } else {
    ::operator delete(memory);
  }
}

std::pair<void*, std::size_t> acquireBlock(std::size_t minimum) {
  std::size_t size = roundedBlockSize(minimum);
  if (size >= smallBlockLimit) {
    BlockCache& cache = blockCache();
    std::lock_guard lock(cache.mutex);
    // The smallest cached block that fits without wasting more than its own size.
    auto best = cache.blocks.end();
    for (auto block = cache.blocks.begin(); block != cache.blocks.end(); ++block) {
      if (block->second >= size && block->second <= 2 * size &&
          (best == cache.blocks.end() || block->second < best->second)) {
        best = block;
      }
    }
    if (best != cache.blocks.end()) {
      std::pair<void*, std::size_t> found = *best;
      cache.bytes -= found.second;
      *best = cache.blocks.back();
      cache.blocks.pop_back();
      return found;
    }
  }
  if (size >= smallBlockLimit) return {mapBlock(size), size};
  return {::operator new(size), size};
}

void recycleBlock(void* memory, std::size_t size) {
  if (size >= smallBlockLimit) {
    BlockCache& cache = blockCache();
    std::lock_guard lock(cache.mutex);
    if (cache.bytes + size <= cachedBlockLimit && cache.blocks.size() < cachedBlockCount) {
      cache.blocks.emplace_back(memory, size);
      cache.bytes += size;
      return;
    }
  }
  freeBlock(memory, size);
}

}  // namespace

std::size_t cachedDocumentBytes() {
  BlockCache& cache = blockCache();
  std::lock_guard lock(cache.mutex);
  return cache.bytes;
}

void releaseCachedDocumentBlocks() {
  std::vector<std::pair<void*, std::size_t>> blocks;
  {
    BlockCache& cache = blockCache();
    std::lock_guard lock(cache.mutex);
    blocks.swap(cache.blocks);
    cache.bytes = 0;
  }
  for (auto [memory, size] : blocks) freeBlock(memory, size);
}

DocumentArena* DocumentArena::create(std::size_t expectedBytes) {
  return new DocumentArena(std::clamp<std::size_t>(expectedBytes, 64, largestGrowth));
}

DocumentArena::~DocumentArena() {
  for (const Block& block : blocks_) recycleBlock(block.memory, block.size);
}

void DocumentArena::destroy(DocumentArena* arena) noexcept {
  std::vector<DocumentArena*> unreferenced{arena};
  while (!unreferenced.empty()) {
    DocumentArena* next = unreferenced.back();
    unreferenced.pop_back();
    for (DocumentArena* other : next->kept_) {
      if (other->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) unreferenced.push_back(other);
    }
    delete next;
  }
}

void* DocumentArena::allocateSlow(std::size_t bytes) {
  // A request larger than a quarter of the next block gets a block of its own,
  // so the current block's free tail is not thrown away for it.
  if (bytes > nextBlockSize_ / 4 && cursor_ != nullptr) {
    auto [memory, size] = acquireBlock(bytes);
    blocks_.push_back({memory, size});
    return memory;
  }
  auto [memory, size] = acquireBlock(std::max(bytes, nextBlockSize_));
  blocks_.push_back({memory, size});
  // Each new block is half of what the arena holds so far: the unused tail
  // stays a small part of the whole.
  allocatedBytes_ += size;
  nextBlockSize_ = std::clamp(allocatedBytes_ / 2, smallBlockLimit, largestGrowth);
  cursor_ = static_cast<char*>(memory) + bytes;
  limit_ = static_cast<char*>(memory) + size;
  return memory;
}

void DocumentArena::keep(DocumentArena* other) {
  other->retain();
  kept_.push_back(other);
}

}  // namespace lanternwick
