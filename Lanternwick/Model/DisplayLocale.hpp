#pragma once

// The locale every text of the app is written in. Dates and times reach the
// screens through one route, RuleEngine's dateText (ICU), in this locale.

#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/DateText.hpp"

#include <QDate>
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

// A time of day in the locale's short form ("10:55 AM").
QString shortTimeText(const QTime& time, const QLocale& locale = displayLocale());
// A calendar day (no time zone of its own) in one of dateText's styles.
std::string calendarDayText(const QDate& day, DateTextStyle style);

}  // namespace lanternwick
