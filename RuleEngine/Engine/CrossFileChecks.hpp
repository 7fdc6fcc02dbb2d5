#pragma once

// Checks that look at more than one value or at a file as a whole:
// "duplicate-across-tools" (one server name defined differently by two tools),
// "files-drift" (a file and its partner in the same folder differ), "size"
// (too many lines or bytes) and "markdown-imports" (an @reference to a file
// that does not exist).
//
// Lines are cut at line feeds and a carriage return before a line feed goes
// with it, so a file with CR LF line ends counts and reads like the same file
// with LF line ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

struct Checker;
struct ParsedFile;
struct Hit;
class Value;

std::vector<Hit> checkDuplicateAcrossTools(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkFilesDrift(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkSize(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkMarkdownImports(const Checker& checker, const std::vector<const ParsedFile*>& selected);

// What a server definition runs, between backquotes, for sentences: its
// address, or its command and arguments joined with spaces ("?" for a missing
// command). Secrets in it are masked, since finding texts leave the program.
std::string entrySummary(const Value& definition);

// "CLAUDE.md has 3 lines", "AGENTS.md has 1 line", "AGENTS.md is empty";
// blank lines are not counted.
std::string lineCountText(std::string_view name, std::string_view text);

// "1023 bytes", "1 KB", "2 KB" (kilobytes rounded to the nearest, halves up).
std::string byteSizeText(int64_t count);

// Whether the line opens or closes a fenced code block of Markdown: "```" or
// "~~~" after any indentation.
bool isCodeFenceLine(std::string_view line);

// The byte ranges of a Markdown text's code, in order and apart: each fenced
// block with its fence lines (one never closed runs to the end of the text),
// and outside them each inline code span with its backquotes (one never
// closed runs to the end of its line).
std::vector<std::pair<std::size_t, std::size_t>> markdownCode(std::string_view text);

// The line with every character inside inline code (between backquotes)
// turned into a space, so columns stay where they were.
std::string maskInlineCode(std::string_view line);

// True for an @reference that names a file: a path starting "./", "../",
// "~/" or "/", or a name with a short extension of letters and digits
// (README.md, notes.txt; not a version such as 1.2, not a word).
bool looksLikeFileReference(std::string_view reference);

// The absolute path an @reference in a file stands for: "~/" is the home
// folder, other relative references start at the file's folder.
std::string resolveImportPath(std::string_view reference, std::string_view filePath, std::string_view home);

}  // namespace lanternwick
