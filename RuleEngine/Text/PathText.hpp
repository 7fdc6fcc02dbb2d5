#pragma once

// Paths as plain text: no file system, no environment. A trailing "/" never
// changes what a path names: "/a/b/" is the folder "/a/b".

#include <string>
#include <string_view>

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

// A home folder as the services keep it: one trailing "/" dropped, unless the
// home folder is "/" itself.
std::string withoutTrailingSlash(std::string_view home);

// "~" alone is the home folder and "~/rest" is the home folder followed by
// "/rest"; any other path (a "~" later on, "~user/...") stays as it stands.
std::string expandTilde(std::string_view path, std::string_view home);

}  // namespace lanternwick
