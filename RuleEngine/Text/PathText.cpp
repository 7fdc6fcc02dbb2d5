/*
 * Takes paths apart, compares them and rewrites them byte by byte, with "/" as the separator. The
 * parent, last-component and membership functions first trim trailing slashes from their own view
 * of the text, so that both spellings of a folder give one answer. Results are new strings that
 * don't depend on the caller's buffer. The two transcript names instead decode UTF-8, because they
 * replace whole characters.
 */
#include "RuleEngine/Text/PathText.hpp"

#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {

std::string abbreviatePath(std::string_view path, std::string_view home) {
  if (path == home) return "~";
  // The byte after the prefix must be a slash: with home "/home/u", the path "/home/u2" has "2"
  // there and stays as it is.
  if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
    return "~" + std::string(path.substr(home.size()));
  }
  return std::string(path);
}

std::string shortenedHome(std::string_view text, std::string_view home) {
  // With an empty home the needle would be "/" alone, and each slash in the text would turn into
  // "~/".
  if (home.empty()) return std::string(text);
  const std::string needle = std::string(home) + "/";
  std::string result;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(needle, from);
    if (at == std::string_view::npos) break;
    result.append(text.substr(from, at - from));
    result += "~/";
    from = at + needle.size();
  }
  result.append(text.substr(from));
  return result;
}

std::string parentFolder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The root has no parent. Without this line the code below would return "/" for "/", and a
  // caller climbing until the text is empty would never stop.
  if (path == "/") return {};
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // Nothing before the slash means the path sits directly in the root, as "/a" does.
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  // The root is its own last component; cutting after its slash would leave an empty text.
  if (slash == std::string_view::npos || path == "/") return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string withoutTrailingSlash(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

bool isSameOrInside(std::string_view path, std::string_view folder) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty() || !path.starts_with(folder)) return false;
  // A prefix of equal length is the folder itself. Leaving here also keeps the index below within
  // the path.
  if (path.size() == folder.size()) return true;
  // "/" already ends in its slash, so the byte after it is the first of a name ("e" in "/etc") and
  // can't be tested like other folders.
  return folder == "/" || path[folder.size()] == '/';
}

bool isInside(std::string_view path, std::string_view folder) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  // Lengths are compared after trimming; otherwise "/a/" would count as longer than "/a" and so as
  // inside it.
  return path.size() > folder.size() && isSameOrInside(path, folder);
}

std::vector<std::string> pathComponents(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Leading, trailing and doubled slashes give pieces of no length, which are skipped.
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// Pieces are resolved as text, so ".." drops the name before it even where that name is a symbolic
// link. The result begins with "/" whatever came in: "a/../b" gives "/b".
std::string normalizePath(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view piece = path.substr(start, end - start);
    if (piece == "..") {
      // A ".." with nothing left to drop is ignored, which keeps the result from climbing above
      // the root.
      if (!kept.empty()) kept.pop_back();
    } else if (!piece.empty() && piece != ".") {
      kept.push_back(piece);
    }
    start = end + 1;
  }
  if (kept.empty()) return "/";
  std::string result;
  for (std::string_view piece : kept) {
    result += '/';
    result += piece;
  }
  return result;
}

std::string expandTilde(std::string_view path, std::string_view home) {
  if (path == "~") return std::string(home);
  // Only the "~" is cut; the slash after it stays and joins the two parts.
  if (path.starts_with("~/")) return std::string(home) + std::string(path.substr(1));
  return std::string(path);
}

std::string transcriptFolderName(std::string_view workingFolder) {
  std::string name;
  name.reserve(workingFolder.size());
  // The first code point decides for the whole grapheme: a letter keeps its combining accents, and
  // an emoji built of several code points gives a single "-".
  forEachGrapheme(workingFolder, [&](std::size_t begin, std::size_t end) {
    std::size_t offset = begin;
    const char32_t first = decodeUTF8(workingFolder, offset);
    if (isLetter(first) || isNumber(first)) {
      name.append(workingFolder.substr(begin, end - begin));
    } else {
      name.push_back('-');
    }
    return true;
  });
  return name;
}

std::string asciiTranscriptFolderName(std::string_view workingFolder) {
  std::string name;
  name.reserve(workingFolder.size());
  for (std::size_t offset = 0; offset < workingFolder.size();) {
    const char32_t codePoint = decodeUTF8(workingFolder, offset);
    const bool kept = (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z') ||
                      (codePoint >= '0' && codePoint <= '9');
    if (kept) {
      name.push_back(static_cast<char>(codePoint));
    } else {
      // Code points above 0xFFFF take two UTF-16 units, hence two dashes. Accents count separately
      // here: "e" followed by a combining accent gives "e-".
      name.append(codePoint > 0xFFFF ? "--" : "-");
    }
  }
  return name;
}

}  // namespace lanternwick
