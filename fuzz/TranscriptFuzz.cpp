// Feeds arbitrary bytes to the transcript readers as a Claude Code and as a
// Codex transcript, in memory; TranscriptFilesFuzz reads the same texts from
// files in pieces. Beyond not crashing, it checks that a transcript handed
// over as text and through a reader gives the same summary and the same
// search hits, that a last line reads the same with or without its line
// feed, and that every usage row names its tool, a day and at least one
// message.

#include "LanternwickKit/Sessions/TranscriptParser.hpp"
#include "LanternwickKit/Sessions/TranscriptReader.hpp"
#include "LanternwickKit/Sessions/TranscriptSearch.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/TranscriptChecks.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

template <class Parse>
void checkParser(std::string_view bytes, std::string_view tool, const Parse& parse) {
  const TranscriptSummary whole = parse(bytes);
  TranscriptReader reader(bytes);
  check(parse(reader) == whole);
  checkSummary(whole, tool);
  if (!bytes.empty() && bytes.back() != '\n') {
    const std::string ended = std::string(bytes) + "\n";
    check(parse(std::string_view(ended)) == whole);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkParser(bytes, "claude-code",
              [](auto&& input) { return TranscriptParser::parseClaudeCode(input, fuzzCalendar(), fixedNow); });
  checkParser(bytes, "codex",
              [](auto&& input) { return TranscriptParser::parseCodex(input, fuzzCalendar(), fixedNow); });
  for (std::string_view tool : {"claude-code", "codex"}) {
    for (std::string_view query : {"do", "É", "ne"}) {
      auto whole = TranscriptSearch::matches(bytes, tool, query, 3);
      TranscriptReader reader(bytes);
      check(TranscriptSearch::matches(reader, tool, query, 3) == whole);
      check(whole.size() <= 3);
      for (const auto& match : whole) check(match.role == "user" || match.role == "assistant");
    }
  }
  return 0;
}
