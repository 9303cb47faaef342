#pragma once

#include <QList>
#include <QString>

namespace tivelmar {

class TTable;

/// What becomes of records left in edit or insert at the program's end.
namespace pendingrecords {

/// "Há alterações não salvas. Deseja salvá-las?"
extern const QString question;

/// When any of the tables holds a pending edit or insert with changes (TTable::hasPendingChanges),
/// asks the Yes/No/Cancel question once for all: Yes posts each (a refused Post propagates, and
/// the program must not end), No drops them, Cancel keeps them. True when the program may end;
/// without pending changes it asks nothing and answers true.
bool settleBeforeEnd(const QList<TTable *> &tables);

} // namespace pendingrecords
} // namespace tivelmar
