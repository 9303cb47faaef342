/*
 * Collects the tables with unsaved changes, asks one question for them all, then posts or cancels
 * each.
 */
#include "app/pendingrecords.h"

#include "data/ttable.h"
#include "toolkit/messageboxes.h"

namespace tivelmar::pendingrecords {

const QString question = QStringLiteral("Há alterações não salvas. Deseja salvá-las?");

bool settleBeforeEnd(const QList<TTable *> &tables)
{
    QList<TTable *> pending;
    // Null entries are allowed: the main window passes one for each window that does not exist.
    for (TTable *table : tables)
        if (table && table->hasPendingChanges())
            pending.append(table);
    if (pending.isEmpty())
        return true;
    switch (askYesNoCancel(question)) {
    case Answer::Yes:
        // Posted in list order; when one throws, those before it stay posted.
        for (TTable *table : std::as_const(pending))
            table->post();
        return true;
    case Answer::No:
        for (TTable *table : std::as_const(pending))
            table->cancel();
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

} // namespace tivelmar::pendingrecords
