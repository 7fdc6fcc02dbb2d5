// The document tree at scale, side by side with the peers in one run: JSON
// against nlohmann::json and TOML against toml++, at 1, 5, 20 and 50 MB of a
// record shape (agent session records) and a dense shape of small objects.
//
// "First" parses start with no memory kept from an earlier document (our
// freed blocks are given back and the allocator trims its heap before every
// iteration), "Repeated" parses run back to back as a checker re-reading a
// file does. Every benchmark also reports `peak/input`: the most memory the
// parse held at once (every allocation counted, the tree's blocks included)
// over the input's size, measured on a first parse.

#include "RuleEngine/Document/DocumentArena.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"
#include "bench/Support/DeterministicRandom.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <toml++/toml.h>
#include <tuple>

// --- Counting every allocation -----------------------------------------------

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

// Over-aligned blocks are counted at the size asked for: the allocator maps
// more address space to align them, but never touches it.
// Kept in a fixed table, since a container here would allocate itself; only
// the tree's large blocks are over-aligned, a few dozen at a time.
std::mutex alignedLock;
std::array<std::pair<void*, std::size_t>, 4096> alignedSizes{};

int64_t sizeOf(void* memory) {
  // Only over-aligned blocks start on a megabyte; the rest skip the table.
  if ((reinterpret_cast<uintptr_t>(memory) & ((uintptr_t{1} << 20) - 1)) != 0) {
    return static_cast<int64_t>(malloc_usable_size(memory));
  }
  std::lock_guard lock(alignedLock);
  for (auto& [pointer, size] : alignedSizes) {
    if (pointer == memory) {
      pointer = nullptr;
      return static_cast<int64_t>(size);
    }
  }
  return static_cast<int64_t>(malloc_usable_size(memory));
}

void* countedBytes(void* memory, int64_t bytes) {
  if (memory == nullptr) throw std::bad_alloc();
  int64_t live = liveBytes.fetch_add(bytes) + bytes;
  int64_t peak = peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return memory;
}

void* counted(void* memory) {
  return countedBytes(memory, memory ? static_cast<int64_t>(malloc_usable_size(memory)) : 0);
}

void uncounted(void* memory) {
  if (memory == nullptr) return;
  liveBytes.fetch_sub(sizeOf(memory));
  std::free(memory);
}

void* alignedMemory(std::size_t size, std::align_val_t alignment) {
  std::size_t align = static_cast<std::size_t>(alignment);
  std::size_t rounded = (size + align - 1) / align * align;
  void* memory = std::aligned_alloc(align, rounded);
  if (memory == nullptr) throw std::bad_alloc();
  {
    std::lock_guard lock(alignedLock);
    auto free = std::find_if(alignedSizes.begin(), alignedSizes.end(),
                             [](const auto& entry) { return entry.first == nullptr; });
    if (free == alignedSizes.end()) std::abort();
    *free = {memory, rounded};
  }
  return countedBytes(memory, static_cast<int64_t>(rounded));
}

}  // namespace

void* operator new(std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new[](std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new(std::size_t size, std::align_val_t alignment) { return alignedMemory(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return alignedMemory(size, alignment); }
void operator delete(void* memory) noexcept { uncounted(memory); }
void operator delete[](void* memory) noexcept { uncounted(memory); }
void operator delete(void* memory, std::size_t) noexcept { uncounted(memory); }
void operator delete[](void* memory, std::size_t) noexcept { uncounted(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { uncounted(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { uncounted(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { uncounted(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { uncounted(memory); }

namespace {

// --- Documents ----------------------------------------------------------------

using Random = lanternwick::bench::DeterministicRandom;

const char* const words[] = {"session", "worktree", "server", "cache", "node_modules", "build",  "prompt",
                             "réponse", "tool",     "hook",   "Größe", "model",        "tokens", "画像"};

std::string word(Random& random) { return words[random.below(std::size(words))]; }

std::string title(Random& random) {
  std::string text = word(random);
  for (std::size_t count = random.below(5); count > 0; --count) {
    text += ' ';
    text += word(random);
  }
  return text;
}

enum class Format { json, toml };
enum class Shape { records, smallObjects };

// A pretty-printed record of a session, as agent tools keep them.
void appendJSONRecord(Random& random, std::string& out) {
  out += "    {\n      \"id\": \"" + std::to_string(random.next() % 1000000007) + "\",\n";
  out += "      \"title\": \"" + title(random) + (random.below(10) == 0 ? "\\n\\\"quoted\\\"" : "") + "\",\n";
  out += "      \"cwd\": \"/home/dev/projects/" + word(random) + "/src\",\n";
  out += "      \"pid\": " + std::to_string(random.below(400000)) + ",\n";
  out += "      \"cost\": " + std::to_string(random.below(100000) / 1000.0) + ",\n";
  out += "      \"active\": " + std::string(random.below(2) ? "true" : "false") + ",\n";
  out += "      \"parent\": null,\n      \"tags\": [";
  for (std::size_t index = 0, count = random.below(4); index < count; ++index) {
    out += (index ? ", \"" : "\"") + word(random) + "\"";
  }
  out += "],\n      \"usage\": {\"input\": " + std::to_string(random.below(200000)) +
         ", \"output\": " + std::to_string(random.below(50000)) + "}\n    }";
}

void appendTOMLRecord(Random& random, std::string& out) {
  out += "[[records]]\nid = \"" + std::to_string(random.next() % 1000000007) + "\"\n";
  out += "title = \"" + title(random) + (random.below(10) == 0 ? "\\n\\\"quoted\\\"" : "") + "\"\n";
  out += "cwd = \"/home/dev/projects/" + word(random) + "/src\"\n";
  out += "pid = " + std::to_string(random.below(400000)) + "\n";
  out += "cost = " + std::to_string(random.below(100000) / 1000.0) + "\n";
  out += "active = " + std::string(random.below(2) ? "true" : "false") + "\n";
  out += "tags = [";
  for (std::size_t index = 0, count = random.below(4); index < count; ++index) {
    out += (index ? ", \"" : "\"") + word(random) + "\"";
  }
  out += "]\nusage = { input = " + std::to_string(random.below(200000)) +
         ", output = " + std::to_string(random.below(50000)) + " }\n\n";
}

// About 40 bytes each: {"k":123,"on":true,"n":"abc"}
void appendSmallObject(Format format, Random& random, std::string& out) {
  std::string number = std::to_string(random.below(100000));
  std::string text(1 + random.below(6), static_cast<char>('a' + random.below(26)));
  bool flag = random.below(2) != 0;
  if (format == Format::json) {
    out += "{\"k\":" + number + ",\"on\":" + (flag ? "true" : "false") + ",\"n\":\"" + text + "\"}";
  } else {
    out += "{ k = " + number + ", on = " + (flag ? "true" : "false") + ", n = \"" + text + "\" }";
  }
}

std::string makeDocument(Format format, Shape shape, std::size_t bytes) {
  Random random(bytes + static_cast<uint64_t>(shape) * 7 + static_cast<uint64_t>(format) * 13);
  std::string out;
  out.reserve(bytes + 4096);
  bool first = true;
  if (format == Format::json) {
    out += shape == Shape::records ? "{\n  \"version\": 3,\n  \"records\": [\n" : "[";
    while (out.size() < bytes) {
      if (!first) out += shape == Shape::records ? ",\n" : ",\n";
      first = false;
      if (shape == Shape::records) {
        appendJSONRecord(random, out);
      } else {
        appendSmallObject(format, random, out);
      }
    }
    out += shape == Shape::records ? "\n  ]\n}\n" : "]\n";
  } else {
    out += shape == Shape::records ? "version = 3\n\n" : "items = [\n";
    while (out.size() < bytes) {
      if (shape == Shape::records) {
        appendTOMLRecord(random, out);
      } else {
        if (!first) out += ",\n";
        appendSmallObject(format, random, out);
      }
      first = false;
    }
    if (shape == Shape::smallObjects) out += "\n]\n";
  }
  return out;
}

const std::string& document(Format format, Shape shape, std::size_t megabytes) {
  static std::map<std::tuple<Format, Shape, std::size_t>, std::string> made;
  auto key = std::make_tuple(format, shape, megabytes);
  auto found = made.find(key);
  if (found == made.end()) found = made.emplace(key, makeDocument(format, shape, megabytes << 20)).first;
  return found->second;
}

// --- The parsers ----------------------------------------------------------------

// Each parses the text and keeps the result alive until `whileHeld` returns.
using Parse = std::function<void(const std::string&)>;

void parseOurJSON(const std::string& text) {
  auto node = lanternwick::JSONParser{}.parse(text);
  if (!node) std::abort();
  benchmark::DoNotOptimize(node);
}

void parseNlohmann(const std::string& text) {
  nlohmann::json json = nlohmann::json::parse(text);
  benchmark::DoNotOptimize(json);
}

void parseOurTOML(const std::string& text) {
  auto node = lanternwick::TOMLParser{}.parse(text);
  if (!node) std::abort();
  benchmark::DoNotOptimize(node);
}

void parseTOMLPlusPlus(const std::string& text) {
  toml::table table = toml::parse(std::string_view(text));
  benchmark::DoNotOptimize(table);
}

// Nothing kept from an earlier document: our blocks given back, the heap trimmed.
void forgetEarlierDocuments() {
  lanternwick::releaseCachedDocumentBlocks();
  malloc_trim(0);
}

double peakOverInput(const Parse& parse, const std::string& text) {
  forgetEarlierDocuments();
  int64_t baseline = liveBytes.load();
  peakBytes.store(baseline);
  parse(text);
  return static_cast<double>(peakBytes.load() - baseline) / static_cast<double>(text.size());
}

void run(benchmark::State& state, const Parse& parse, const std::string& text, bool first) {
  double peak = peakOverInput(parse, text);
  if (!first) parse(text);  // the warm-up a repeated parse has had
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      forgetEarlierDocuments();
      state.ResumeTiming();
    }
    parse(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["peak/input"] = peak;
}

const bool registered = [] {
  struct Library {
    Format format;
    const char* name;
    Parse parse;
  };
  const Library libraries[] = {{Format::json, "JSON/Ours", parseOurJSON},
                               {Format::json, "JSON/Nlohmann", parseNlohmann},
                               {Format::toml, "TOML/Ours", parseOurTOML},
                               {Format::toml, "TOML/TomlPlusPlus", parseTOMLPlusPlus}};
  for (Shape shape : {Shape::records, Shape::smallObjects}) {
    for (std::size_t megabytes : {1, 5, 20, 50}) {
      for (bool first : {true, false}) {
        for (const Library& library : libraries) {
          std::string name = std::string(library.name) + (shape == Shape::records ? "/Records/" : "/SmallObjects/") +
                             std::to_string(megabytes) + "MB/" + (first ? "First" : "Repeated");
          Format format = library.format;
          Parse parse = library.parse;
          benchmark::RegisterBenchmark(
              name.c_str(),
              [=](benchmark::State& state) { run(state, parse, document(format, shape, megabytes), first); })
              ->Unit(benchmark::kMillisecond)
              ->Iterations(megabytes >= 20 ? 3 : 8);
        }
      }
    }
  }
  return true;
}();

}  // namespace
