#pragma once

// Opening a file at a line in the user's editor: the first of the known
// editors whose URL scheme has a handler in the user's MIME associations gets
// "<scheme>://file<path>:<line>"; with none, the file goes to its default
// application as a file URL. The opening itself is the desktop's (a
// `URLOpener`), never a shell.

#include "Lanternwick/Model/Seams.hpp"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class SchemeEditorLauncher final : public EditorLauncher {
 public:
  struct Editor {
    std::string_view name;
    std::string_view scheme;
  };
  // Tried in this order.
  static constexpr std::array<Editor, 3> knownEditors = {{{"Cursor", "cursor"}, {"VS Code", "vscode"}, {"Zed", "zed"}}};

  // Whether a MIME type ("x-scheme-handler/zed") has a handler.
  using HandlerTest = std::function<bool(const std::string& mimeType)>;

  explicit SchemeEditorLauncher(std::shared_ptr<URLOpener> opener, HandlerTest hasHandler = {});

  void open(const std::string& path, int line) override;

  // The URL `open` hands over.
  std::string urlFor(const std::string& path, int line) const;

  // The path with every byte outside the characters a URL path allows
  // ("/p/a b.json" gives "/p/a%20b.json").
  static std::string percentEncodedPath(std::string_view path);

  // The folders the MIME association rules read, in their order.
  struct Folders {
    std::vector<std::string> config;  // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
    std::vector<std::string> data;    // $XDG_DATA_HOME, then $XDG_DATA_DIRS
    static Folders fromEnvironment();
  };

  // A handler is registered when a "mimeapps.list" of those folders names an
  // installed application for the type as a default or an added association,
  // or an installed application's entry lists the type.
  static bool hasRegisteredHandler(const std::string& mimeType, const Folders& folders);

  // The two readings it makes of the texts it finds, in memory: whether a
  // "mimeapps.list" text names, for the type, an application `installed`
  // says is there (given a desktop id such as "zed.desktop"), and whether an
  // application's entry text lists the type and isn't hidden.
  static bool listNamesHandler(std::string_view listText, std::string_view mimeType,
                               const std::function<bool(std::string_view desktopID)>& installed);
  static bool entryListsType(std::string_view entryText, std::string_view mimeType);

 private:
  std::shared_ptr<URLOpener> opener_;
  HandlerTest hasHandler_;
};

}  // namespace lanternwick
