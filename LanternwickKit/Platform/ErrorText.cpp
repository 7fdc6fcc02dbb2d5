#include "LanternwickKit/Platform/ErrorText.hpp"

#include <string.h>

namespace lanternwick {

std::string errorText(int errorNumber) {
  char buffer[256] = {};
  // The GNU strerror_r returns a pointer that may or may not be the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : "Unknown error " + std::to_string(errorNumber);
}

}  // namespace lanternwick
