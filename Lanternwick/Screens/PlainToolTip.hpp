#pragma once

// Qt shows a tooltip that looks like HTML as HTML, so a command, path or
// name such as "<b>x</b>" would lose its tags. Every tooltip with such text
// goes through here.

#include <QString>

namespace lanternwick {

// `text` as a tooltip that shows it character for character, line breaks kept.
QString plainToolTip(const QString& text);

}  // namespace lanternwick
