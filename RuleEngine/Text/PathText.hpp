#pragma once

// Paths as plain text: no file system, no environment. A trailing "/" never
// changes what a path names: "/a/b/" is the folder "/a/b".

#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// The folder that holds a path: "/a/b" for "/a/b/c" and "/a/b/c/", "/" for
// "/a", "" for "a" and for "/".
std::string parentFolder(std::string_view path);

// The last component of a path: "c" for "/a/b/c" and "/a/b/c/", the whole
// text when it has no "/", "/" for "/".
std::string lastPathComponent(std::string_view path);

// The path shown with "~" for the home folder: "~" for the home folder itself,
// "~/" and the rest for a path inside it, any other path unchanged (a sibling
// whose name merely begins with the home folder's name included).
std::string abbreviatePath(std::string_view path, std::string_view home);

// Every occurrence of the home folder followed by "/" in a text (a command
// line, a message) as "~/": "node ~/a.js" for "node /home/u/a.js". The home
// folder alone, without a "/" after it, stays as written.
std::string shortenedHome(std::string_view text, std::string_view home);

// The path with every trailing "/" dropped: "/a" for "/a//", "/" for "/" and
// "//". Other doubled slashes stay as written.
std::string withoutTrailingSlash(std::string_view path);

// Folder membership as text: true when the path is the folder or lies below
// it, trailing slashes ignored on both. "/home2" is not inside "/home"; every
// absolute path is inside "/"; nothing is inside "". A NUL byte is an ordinary
// byte here: callers that reach the file system refuse it before.
bool isSameOrInside(std::string_view path, std::string_view folder);

// The same, without the folder itself.
bool isInside(std::string_view path, std::string_view folder);

// The non-empty pieces between slashes: {"a", "b"} for "/a//b/", none for "/".
std::vector<std::string> pathComponents(std::string_view path);

// An absolute path with empty, "." and ".." pieces resolved; "a/./b/../c" is
// "/a/c" and "/.." is "/".
std::string normalizePath(std::string_view path);

// "~" alone is the home folder and "~/rest" is the home folder followed by
// "/rest"; any other path (a "~" later on, "~user/...") stays as it stands.
std::string expandTilde(std::string_view path, std::string_view home);

// The name of the folder that holds a working folder's Claude Code
// transcripts: every character that is neither a letter nor a digit becomes
// "-" ("/home/ana/my_app.web" gives "-home-ana-my-app-web"). In the ASCII
// form, which the tool writes for names beyond ASCII, so does every UTF-16
// unit that is not an ASCII letter or digit ("é" gives "-", an emoji "--").
std::string transcriptFolderName(std::string_view workingFolder);
std::string asciiTranscriptFolderName(std::string_view workingFolder);

}  // namespace lanternwick
