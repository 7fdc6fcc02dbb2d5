#pragma once

// Checks that look at more than one value or at a file as a whole:
// "duplicate-across-tools" (one server name defined differently by two tools),
// "files-drift" (a file and its partner in the same folder differ), "size"
// (too many lines or bytes) and "markdown-imports" (an @reference to a file
// that does not exist).

#include <vector>

namespace lanternwick {

struct Checker;
struct ParsedFile;
struct Hit;

std::vector<Hit> checkDuplicateAcrossTools(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkFilesDrift(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkSize(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkMarkdownImports(const Checker& checker, const std::vector<const ParsedFile*>& selected);

}  // namespace lanternwick
