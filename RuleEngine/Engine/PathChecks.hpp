#pragma once

// Checks that test the files and programs a configuration names against the
// machine: "path-exists", "executable" and "command-on-path". Each reads text
// values out of a file's tree, turns them into absolute paths or command names
// and asks the evaluation's FactProvider; nothing here touches a file itself.

#include <vector>

namespace lanternwick {

struct Checker;
struct ParsedFile;
struct Hit;

std::vector<Hit> checkPathExists(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkExecutable(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkCommandOnPath(const Checker& checker, const std::vector<const ParsedFile*>& selected);

}  // namespace lanternwick
