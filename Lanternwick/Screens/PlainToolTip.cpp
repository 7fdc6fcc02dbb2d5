#include "Lanternwick/Screens/PlainToolTip.hpp"

#include <QTextDocument>

namespace lanternwick {

QString plainToolTip(const QString& text) {
  // Text Qt would take as plain already shows as it is; wrapping it would
  // only change how it breaks.
  if (!Qt::mightBeRichText(text)) return text;
  return "<p style=\"white-space:pre-wrap\">" + text.toHtmlEscaped() + "</p>";
}

}  // namespace lanternwick
