// Feeds arbitrary bytes to the reading of an agent's session status file (a
// file the agent, or anything running as the user, writes) under a status
// description like the built-in pack's. Beyond not crashing, it checks that a
// status is only read from a file that names the session's process, that its
// state is the list its word is in, and that "since" is the file's time.

#include "LanternwickKit/Sessions/LiveSessionScanner.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFiles.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

constexpr std::int32_t pid = 4242;

ProcessMatchSpec description() {
  SessionStatusSpec spec;
  spec.path = "~/status/{pid}.json";
  spec.pidKey = "pid";
  spec.statusKey = "status";
  spec.updatedKey = "updatedAt";
  spec.working = {"busy", "running"};
  spec.needsYou = {"waiting"};
  spec.finished = {"done"};
  spec.helper = std::vector<std::string>{"helper"};
  ProcessMatchSpec match;
  match.statusFile = spec;
  return match;
}

bool listed(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ScratchFolder& scratch = scratchFolder();
  scratch.write("status/" + std::to_string(pid) + ".json", text);
  static const ProcessMatchSpec match = description();
  const auto status = LiveSessionScanner::reportedStatus(match, pid, scratch.path());
  if (!status) return 0;

  auto document = JSONParser{}.parse(text);
  check(document.has_value() && document->value.isObject());
  const Node* pidNode = document->value.lookup("pid");
  check(pidNode != nullptr && pidNode->value.numberValue() && std::trunc(*pidNode->value.numberValue()) == pid);
  const Node* statusNode = document->value.lookup("status");
  check(statusNode != nullptr && statusNode->value.stringValue());
  const std::string_view word = *statusNode->value.stringValue();
  const SessionStatusSpec& spec = *match.statusFile;
  using State = LiveSessionScanner::ReportedStatus::State;
  switch (status->state) {
    case State::working: check(listed(spec.working, word)); break;
    case State::needsYou: check(listed(spec.needsYou, word)); break;
    case State::finished: check(listed(spec.finished, word)); break;
    case State::helper: check(listed(*spec.helper, word)); break;
  }
  if (status->since) {
    const Node* updated = document->value.lookup("updatedAt");
    check(updated != nullptr && updated->value.numberValue());
    const double milliseconds = *updated->value.numberValue();
    const double read = std::chrono::duration<double, std::milli>(status->since->time_since_epoch()).count();
    check(std::fabs(read - milliseconds) <= 1.0);
  }
  return 0;
}
