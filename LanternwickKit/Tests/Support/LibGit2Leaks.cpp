#include "LanternwickKit/Tests/Support/LibGit2Leaks.hpp"

// Defined out of line: the sanitizer runtime looks the function up by name,
// so it must be emitted though nothing of ours calls it, and once a program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpcre2-8.so\n"; }
