/*
 * Turns a link into a section name in three steps: the scheme compared as text, a strict URL
 * parse, then the first path segment.
 */
#include "Lanternwick/Shell/AppLinks.hpp"

#include <QString>
#include <QUrl>

namespace lanternwick {

std::optional<std::string> linkSectionName(std::string_view argument) {
  if (!argument.starts_with(linkScheme) || argument.substr(linkScheme.size(), 1) != ":") return std::nullopt;
  const QUrl url(QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size())), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  // The path's components, "/" first: the name is the one after it.
  const QString path = url.path(QUrl::FullyDecoded);
  if (!path.startsWith(QLatin1Char('/'))) return std::string("overview");
  // Returns on its first pass: "/ports/x" gives "ports", while "/" has no segments and falls
  // through.
  for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) return segment.toStdString();
  return std::string("overview");
}

}  // namespace lanternwick
