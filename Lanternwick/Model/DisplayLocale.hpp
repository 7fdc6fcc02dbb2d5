#pragma once

// The locale every text of the app is written in.

#include <QLocale>
#include <QString>
#include <QTime>

#include <string>

namespace lanternwick {

// The user's locale, but English (United States) in place of the C locale
// (LANG=C.UTF-8, the setting of many shells, containers and service
// managers), whose money and times read as no one writes them ("2,388$",
// seconds in every short time). The compact numbers read it as English too.
QLocale displayLocale();
// Its name ("en_US"), for the texts written below the app.
std::string displayLocaleName();

// A time of day in the locale's short form ("10:55 AM"), with a plain space
// where newer locale data puts a narrow no-break one before AM/PM.
QString shortTimeText(const QTime& time, const QLocale& locale = displayLocale());

}  // namespace lanternwick
