/*
 * Builds a button whose tooltip and accessible name share one sentence, and whose click passes the
 * path and line to the caller's function.
 */
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"

#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QCoreApplication>

namespace lanternwick {

QString openFileToolTip(const QString& path, int line, const std::optional<QString>& displayPath) {
  // Both values go into one arg call, so a "%2" inside a path isn't taken for the line's
  // placeholder.
  return QCoreApplication::translate("OpenFileButton", "Open %1 at line %2 in your editor")
      .arg(displayPath.value_or(path), QString::number(line));
}

StudioButton* makeOpenFileButton(const QString& path, int line, const std::optional<QString>& displayPath,
                                 OpenInEditor open, QWidget* parent) {
  auto* button = new StudioButton(QCoreApplication::translate("OpenFileButton", "Open"),
                                  {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small}, parent);
  button->setIcon(symbolIcon(QStringLiteral("arrow.up.forward.square"), Studio::ink, StudioWeight::medium));
  button->setToolTip(plainToolTip(openFileToolTip(path, line, displayPath)));
  // Read out with the file it opens: a card may hold several.
  button->setAccessibleName(openFileToolTip(path, line, displayPath));
  // The real path is opened even when a display path is shown. The lambda keeps its own copies, as
  // the button outlives this call, and an empty function makes the click do nothing.
  QObject::connect(button, &QAbstractButton::clicked, button, [path, line, open = std::move(open)] {
    if (open) open(path, line);
  });
  return button;
}

}  // namespace lanternwick
