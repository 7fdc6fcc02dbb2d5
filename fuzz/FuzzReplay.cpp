// The entry point of a fuzz target as a plain program, built by the test
// build with its own compiler and sanitizers: it runs the target once on an
// empty input, then on every file named and every file of every folder named
// (a folder that doesn't exist is skipped), in name order, and says how many
// it ran. A failed check aborts with the file's name printed first, so a
// target that no longer builds, or no longer holds on its seeds and on the
// inputs once saved from a crash, fails the tests the day it happens.
// scripts/fuzz is still where the targets are fuzzed, with clang.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::fprintf(stderr, "%s\n", file.c_str());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(""), 0);
  std::size_t ran = 1;
  bool readable = true;
  for (int at = 1; at < argc; ++at) {
    const bool seeds = std::string_view(argv[at]) == "--seeds" && at + 1 < argc;
    if (seeds) ++at;
    const std::filesystem::path named(argv[at]);
    const std::size_t ranBefore = ran;
    std::error_code error;
    if (!std::filesystem::is_directory(named, error)) {
      if (seeds) {
        std::fprintf(stderr, "%s has no seeds: it is not a folder\n", named.c_str());
        readable = false;
        continue;
      }
      if (std::filesystem::exists(named, error)) {
        readable = replay(named) && readable;
        ++ran;
      }
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (std::filesystem::recursive_directory_iterator entry(named, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->is_regular_file(error)) files.push_back(entry->path());
    }
    if (error) {
      std::fprintf(stderr, "cannot list %s: %s\n", named.c_str(), error.message().c_str());
      readable = false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      readable = replay(file) && readable;
      ++ran;
    }
    if (seeds && ran == ranBefore) {
      std::fprintf(stderr, "%s has no seeds: the folder holds no file\n", named.c_str());
      readable = false;
    }
  }
  std::printf("%zu inputs ran\n", ran);
  return readable ? 0 : 1;
}
