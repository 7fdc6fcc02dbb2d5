// The transcript readers end to end, reading files in pieces (slow:
// TranscriptFuzz reads the same texts in memory). Feeds arbitrary bytes to
// them as a Claude Code and as a Codex transcript. The first byte picks the size of the pieces a file is read
// in; the rest is the transcript. Beyond not crashing, it checks the promise
// the readers make: a transcript handed over whole and one read from its file
// in pieces give the same summary and the same search hits, and every usage
// row names its tool, a day and at least one message.

#include "LanternwickKit/Sessions/TranscriptParser.hpp"
#include "LanternwickKit/Sessions/TranscriptReader.hpp"
#include "LanternwickKit/Sessions/TranscriptSearch.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFiles.hpp"
#include "fuzz/TranscriptChecks.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

TranscriptReader fileReader(const std::string& path, std::size_t chunkSize) {
  auto reader = TranscriptReader::open(path, chunkSize);
  check(reader.has_value());
  return std::move(*reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t chunkSize = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path = scratchFolder().write("transcript.jsonl", bytes);

  {
    TranscriptSummary whole = TranscriptParser::parseClaudeCode(bytes, fuzzCalendar(), fixedNow);
    TranscriptReader reader = fileReader(path, chunkSize);
    TranscriptSummary pieces = TranscriptParser::parseClaudeCode(reader, fuzzCalendar(), fixedNow);
    check(whole == pieces);
    checkSummary(whole, "claude-code");
  }
  {
    TranscriptSummary whole = TranscriptParser::parseCodex(bytes, fuzzCalendar(), fixedNow);
    TranscriptReader reader = fileReader(path, chunkSize);
    TranscriptSummary pieces = TranscriptParser::parseCodex(reader, fuzzCalendar(), fixedNow);
    check(whole == pieces);
    checkSummary(whole, "codex");
  }
  for (std::string_view tool : {"claude-code", "codex"}) {
    for (std::string_view query : {"do", "É", "ne"}) {
      auto whole = TranscriptSearch::matches(bytes, tool, query, 3);
      TranscriptReader reader = fileReader(path, chunkSize);
      auto pieces = TranscriptSearch::matches(reader, tool, query, 3);
      check(whole == pieces);
      check(whole.size() <= 3);
      // Snippets keep the bytes the transcript holds (a lone surrogate
      // escape, a stray byte): the view that shows them repairs the text.
      for (const auto& match : whole) check(match.role == "user" || match.role == "assistant");
    }
  }
  return 0;
}
