/*
 * The three-argument form looks up the system's text and passes it to the four-argument one, which
 * joins the pieces and adds the full stop itself, so a reason needs none.
 */
#include "LanternwickKit/Platform/SystemError.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"

namespace lanternwick {

SystemError systemError(std::string_view verb, std::string_view path, int errorNumber) {
  return systemError(verb, path, errorNumber, errorText(errorNumber));
}

SystemError systemError(std::string_view verb, std::string_view path, int errorNumber, std::string_view reason) {
  std::string message = "Could not ";
  message.append(verb).append(" ").append(path).append(": ").append(reason).append(".");
  return SystemError{std::move(message), errorNumber};
}

}  // namespace lanternwick
