#pragma once

// The readable text of an error number, as the C library words it
// ("No such file or directory"). Thread-safe, unlike strerror.

#include <string>

namespace lanternwick {

std::string errorText(int errorNumber);

}  // namespace lanternwick
