#pragma once

#include <QLocale>

namespace tivelmar {

/// The regional settings the program and its tools work with: the user's own, except the
/// neutral C/POSIX locale of a machine nobody set up (LANG=C.UTF-8), for which the academy's
/// Brazilian Portuguese stands in (weekday and month names, the date format, the decimal comma).
QLocale regionalSettings(const QLocale &system);

/// Makes those settings the default of every date, time and number text of the process.
void useRegionalSettings();

} // namespace tivelmar
