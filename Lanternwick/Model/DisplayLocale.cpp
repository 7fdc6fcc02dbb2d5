#include "Lanternwick/Model/DisplayLocale.hpp"

namespace lanternwick {

QLocale displayLocale() {
  QLocale locale;
  if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

std::string displayLocaleName() { return displayLocale().name().toStdString(); }

QString shortTimeText(const QTime& time, const QLocale& locale) {
  QString text = locale.toString(time, QLocale::ShortFormat);
  text.replace(QChar(0x202F), QChar(' '));
  return text;
}

}  // namespace lanternwick
