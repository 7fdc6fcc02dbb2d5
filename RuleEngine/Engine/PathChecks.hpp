#pragma once

// Checks that test the files and programs a configuration names against the
// machine: "path-exists", "executable" and "command-on-path". Each reads text
// values out of a file's tree, turns them into absolute paths or command names
// and asks the evaluation's FactProvider; nothing here touches a file itself.
//
// The path helpers below are shared with the cross-file checks.

#include "RuleEngine/Document/EnumText.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct Checker;
struct ParsedFile;
struct Hit;

std::vector<Hit> checkPathExists(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkExecutable(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkCommandOnPath(const Checker& checker, const std::vector<const ParsedFile*>& selected);

// What a relative path in a configuration file is relative to.
enum class RelativeTo { project, projectOrFile, file };

constexpr auto textTable(RelativeTo) {
  return enumTexts<RelativeTo>(
      {{RelativeTo::project, "project"}, {RelativeTo::projectOrFile, "project-or-file"}, {RelativeTo::file, "file"}});
}

// A rule's `relativeTo`: "project-or-file" and "file" are themselves; any other
// text, and none, means "project".
RelativeTo relativeToFromText(std::optional<std::string_view> text);

// What resolving a path written in a file reads besides the text itself.
struct PathContext {
  std::string_view home;                        // the user's home folder
  std::string_view filePath;                    // the file the text was written in
  std::optional<std::string_view> projectRoot;  // absent outside any project
  RelativeTo relativeTo = RelativeTo::project;
};

// An absolute path for a path written in a configuration file, or nothing when
// it cannot be turned into one that is safe to ask about. Expands a leading
// "~" or "~/", the variables $HOME, $userHome (the home folder) and
// $CLAUDE_PROJECT_DIR, $workspaceFolder, $GEMINI_PROJECT_DIR,
// $DEVIN_PROJECT_DIR, $ROOT_WORKSPACE_PATH (the project root), each also
// written as ${NAME}. Gives nothing for a text that still holds "$", a
// backquote or "*" afterwards, that names a project variable or is relative
// without a project root to resolve against, or that holds a NUL character.
std::optional<std::string> resolvePath(std::string_view text, const PathContext& context);

// The folder part of a file path: "." without any "/", "/" for a file at the
// root.
std::string folderOfFile(std::string_view path);

// The words of the first command of a shell command line, with quotes and
// backslashes taken away. Reading stops at ";", "|" or "&"; no variables,
// globs or other expansions are performed.
std::vector<std::string> shellWords(std::string_view commandLine);

// The file a command line runs, and whether it runs it directly (true) or
// hands it to an interpreter as a script (false).
struct CommandTarget {
  std::string word;
  bool runsDirectly = true;

  bool operator==(const CommandTarget&) const = default;
};

// The program a command line starts when it is written as a path, or the
// script it hands to an interpreter ("node server.js" gives server.js). Skips
// "env", "exec" and variable assignments in front. Nothing for a bare command
// name (finding those is "command-on-path"'s business), for inline code
// ("bash -c ...") and for an interpreter argument that is no script file.
std::optional<CommandTarget> commandTarget(std::string_view commandLine);

// True for a word that contains "/" or ends in a script file's extension.
bool looksLikeScript(std::string_view word);

// True for a path written the Windows way: a drive letter, a colon and a
// slash or backslash ("C:\\Tools\\x.cmd", "d:/bin/x"), or a network path
// starting with two backslashes.
bool looksLikeWindowsPath(std::string_view text);

}  // namespace lanternwick
