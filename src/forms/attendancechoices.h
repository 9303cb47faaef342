#pragma once

#include <QStringList>

namespace tivelmar::attendancechoices {

/// The weekday buttons' and the month list's item texts of the attendance window, read from its
/// window definition, so that every window writes an entry's weekday and month with the same
/// texts. Throws EReadError when the definition does not hold them.
QStringList weekdays();
QStringList months();

} // namespace tivelmar::attendancechoices
