#pragma once

// Where the app's (and the widget's) own process stands before it starts
// anything. Started from a project's folder with a PATH holding relative
// entries ("node_modules/.bin", "." or an empty one, which means "."), every child
// looking a name up, and the desktop's own helpers Qt runs, would find the
// project's programs first. So each program moves to the home folder and
// keeps only PATH's absolute folders, before any child or thread starts. The
// widget compiles this file in: it stays POSIX alone.

#include <string>
#include <string_view>

namespace lanternwick {

// PATH with its relative and empty entries left out, order kept.
std::string absolutePathVariable(std::string_view path);

// Changes to `home` (to "/" when it can't) and sets PATH to its absolute
// entries. Call first thing in main: it changes the process's environment.
void settleStartingPlace(const std::string& home);

}  // namespace lanternwick
