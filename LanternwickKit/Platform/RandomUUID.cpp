/*
 * Draws a random UUID with libuuid; the buffer holds 36 characters plus the closing NUL.
 */
#include "LanternwickKit/Platform/RandomUUID.hpp"

#include <uuid/uuid.h>

namespace lanternwick {

std::string randomUUIDText() {
  uuid_t value;
  uuid_generate_random(value);
  char text[37];
  uuid_unparse_upper(value, text);
  return text;
}

}  // namespace lanternwick
