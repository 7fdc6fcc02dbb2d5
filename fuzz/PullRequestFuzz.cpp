// Feeds arbitrary bytes to the reading of gh's answer about a branch's pull
// request, as printed and as an error. The first byte picks how gh ended (its
// status, a time-out); the rest is what it printed, repaired as UTF-8 the way
// the process runner hands it over. Beyond not crashing, it
// checks that only a run that ended well gives a pull request, that a failed
// one never does, that an unavailable answer says why, and that a pull request
// written back as JSON reads back the same.

#include "LanternwickKit/Disk/PullRequest.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // As the runner hands gh's output over: ill-formed UTF-8 already repaired.
  const std::string text = repairedUTF8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  ProcessRunner::Output output;
  output.status = data[0] % 4 == 0 ? 0 : data[0] % 4;
  output.timedOut = data[0] % 8 == 7;
  if (data[0] & 0x10) {
    output.standardError = text;
  } else {
    output.standardOutput = text;
  }

  const PullRequest::Lookup lookup = PullRequest::interpret(output);
  check(lookup.pullRequest.has_value() == (lookup.kind == PullRequest::Lookup::Kind::found));
  if (lookup.kind == PullRequest::Lookup::Kind::unavailable) check(!lookup.message.empty());
  if (output.timedOut) check(lookup.kind == PullRequest::Lookup::Kind::unavailable);
  if (output.status != 0) check(lookup.kind != PullRequest::Lookup::Kind::found);

  if (lookup.pullRequest) {
    ProcessRunner::Output written;
    written.standardOutput = writeJSON(encodeJSON(*lookup.pullRequest));
    check(PullRequest::interpret(written) == lookup);
  }
  return 0;
}
