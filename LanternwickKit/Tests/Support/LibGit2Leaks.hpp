#pragma once

// libgit2 1.5.1 (Debian 12's) leaks the PCRE2 match data of every pattern
// match that fails (fixed upstream in 1.6). Opening a repository whose format
// version is 1 matches each of its settings against "^extensions\.", so a test
// that opens one would fail the leak check on blocks that are not ours. The
// leak checker of the Kit's test programs therefore passes over blocks PCRE2
// allocated, and only those (LibGit2Leaks.cpp, linked into each of them); a
// test that opens such a repository includes this header to say so. (By
// library: the library's own frames lack frame pointers, so its function
// names may not be in the recorded stack.)

extern "C" const char* __lsan_default_suppressions();
