#include "Lanternwick/Screens/Sessions/ReadoutText.hpp"

#include "Lanternwick/DesignSystem/CompactText.hpp"


namespace lanternwick {
namespace {

// Where the figure ends, counted in UTF-16 units; walks code points so a
// number outside the basic plane counts as one.
qsizetype figureEnd(const QString& text) {
  qsizetype end = 0;
  while (end < text.size()) {
    char32_t scalar = text.at(end).unicode();
    qsizetype width = 1;
    if (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) {
      scalar = QChar::surrogateToUcs4(text.at(end), text.at(end + 1));
      width = 2;
    }
    if (scalar != U'.' && scalar != U',' && !QChar::isNumber(scalar)) break;
    end += width;
  }
  return end;
}

}  // namespace

QString readoutNumber(std::int64_t value) {
  const QString text = compactNumber(value);
  return text.left(figureEnd(text));
}

QString readoutUnit(std::int64_t value) {
  const QString text = compactNumber(value);
  return text.mid(figureEnd(text));
}

}  // namespace lanternwick

#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"

namespace lanternwick {

const CompactTexts& compactTexts() {
  static const CompactTexts texts{&compactDuration, &compactAgo, &readoutNumber, &readoutUnit};
  return texts;
}

}  // namespace lanternwick
