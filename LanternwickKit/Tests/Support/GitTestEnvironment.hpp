#pragma once
// git told to read no configuration but the repositories' own, with a fixed
// author and committer, for the length of a test.
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

namespace lanternwick {

struct GitTestEnvironment {
  ScopedVariable noSystem{"GIT_CONFIG_NOSYSTEM", "1"};
  ScopedVariable noGlobal{"GIT_CONFIG_GLOBAL", "/dev/null"};
  ScopedVariable authorName{"GIT_AUTHOR_NAME", "Test"};
  ScopedVariable authorMail{"GIT_AUTHOR_EMAIL", "test@example.invalid"};
  ScopedVariable committerName{"GIT_COMMITTER_NAME", "Test"};
  ScopedVariable committerMail{"GIT_COMMITTER_EMAIL", "test@example.invalid"};
};

}  // namespace lanternwick
