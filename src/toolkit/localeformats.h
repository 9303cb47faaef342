#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace tivelmar {

/// The locale's long time format with its time-zone part left out ("HH:mm:ss" for pt_BR).
QString longTimeFormat(const QLocale &locale);
/// The time of day in that format.
QString formatLongTime(const QTime &time, const QLocale &locale);

} // namespace tivelmar
