#pragma once

// The error of a failed system call, as a sentence a user can read: what could
// not be done, to which path, and why ("Could not read /a/b: Permission
// denied."). The error number is kept for callers that act on the reason
// (a missing file is not an unreadable one).

#include <string>
#include <string_view>

namespace lanternwick {

struct SystemError {
  std::string message;  // one sentence naming the path and the reason
  int errorNumber = 0;

  bool operator==(const SystemError&) const = default;
};

// "Could not <verb> <path>: <the system's text for errorNumber>."
SystemError systemError(std::string_view verb, std::string_view path, int errorNumber);

// The same with a reason of ours in place of the system's text.
SystemError systemError(std::string_view verb, std::string_view path, int errorNumber, std::string_view reason);

}  // namespace lanternwick
