#pragma once

// The folder picker the settings screen asks for folders to watch, behind an
// interface so tests hand in an answer instead of a dialog.

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace lanternwick {

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // The folders picked, as absolute paths; none when the pick was cancelled
  // or failed.
  virtual std::optional<std::vector<std::string>> pickFolders(QWidget* parent) = 0;
};

// The desktop's folder dialog, folders only, one folder a pick.
class DialogFolderPicker final : public FolderPicker {
 public:
  std::optional<std::vector<std::string>> pickFolders(QWidget* parent) override;
};

}  // namespace lanternwick
