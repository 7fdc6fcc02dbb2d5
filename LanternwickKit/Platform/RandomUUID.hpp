#pragma once

// Random identifiers for things that need a name no other thing has.

#include <string>

namespace lanternwick {

// A random (version 4) UUID in upper case, "9B2F0C1E-…".
std::string randomUUIDText();

}  // namespace lanternwick
