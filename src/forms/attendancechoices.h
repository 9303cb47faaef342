#pragma once

#include <QStringList>

namespace tivelmar::attendancechoices {

/// The weekday buttons' and the month list's item texts of the attendance window, read from its
/// window definition, so that every window writes an entry's weekday and month with the same
/// texts. Throws EReadError when the definition does not hold them.
QStringList weekdays();
QStringList months();

/// A count with its noun as Portuguese says it: "1 aluno", "0 alunos", "5 alunos".
QString counted(int count, const QString &one, const QString &many);

} // namespace tivelmar::attendancechoices
