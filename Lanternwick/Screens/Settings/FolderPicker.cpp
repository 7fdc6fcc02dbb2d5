/*
 * Answers a folder request with the desktop's modal directory dialog, opened at the home folder.
 */
#include "Lanternwick/Screens/Settings/FolderPicker.hpp"

#include <QDir>
#include <QFileDialog>

namespace lanternwick {

std::optional<std::vector<std::string>> DialogFolderPicker::pickFolders(QWidget* parent) {
  const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("Add Folder"), QDir::homePath(),
                                                           QFileDialog::ShowDirsOnly);
  // A cancelled dialog returns a null string, which also counts as empty.
  if (folder.isEmpty()) return std::nullopt;
  return std::vector<std::string>{folder.toStdString()};
}

}  // namespace lanternwick
