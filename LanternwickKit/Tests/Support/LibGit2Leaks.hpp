#pragma once

// libgit2 1.5.1 (Debian 12's) leaks the PCRE2 match data of every pattern
// match that fails (fixed upstream in 1.6). Opening a repository whose format
// version is 1 matches each of its settings against "^extensions\.", so a test
// that opens one would fail the leak check on blocks that are not ours. A test
// program that does includes this header, in one file: the leak checker then
// passes over blocks PCRE2 allocated, and only those. (By library: the
// library's own frames lack frame pointers, so its function names may not be
// in the recorded stack.)
//
// Defined here rather than inline: the sanitizer runtime looks the function up
// by name, so it must be emitted though nothing of ours calls it.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpcre2-8.so\n";
}
