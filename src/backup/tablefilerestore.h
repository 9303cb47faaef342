#pragma once

#include <QList>
#include <QString>

namespace tivelmar {

struct TableSpec;

/// Putting a backup's table files back over the database folder's.
namespace tablefilerestore {

/// Throws EBackupError "<file> <why>" unless the backup's table file opens as the program opens it:
/// one table and nothing else (no view, no trigger), every field of the layout in a column that
/// binds to its kind, and the layout's indexes on their columns.
void checkOpensAsTheProgram(const QString &path, const TableSpec &spec);

/// One table file to be replaced by a backup's.
struct Replacement {
    const TableSpec *spec = nullptr;
    QString livePath;   ///< the file in the database folder (made when missing)
    QString backupPath; ///< the backup's sound copy
    bool liveDamaged = false;
};

/// Replaces every live file's table with the backup's in one SQLite transaction across the
/// attached files: SQLite's super-journal (beside the first live file) commits them all or none,
/// also when the program is killed or the power fails half-way. A program that has a file open
/// sees the old table or the new one. The key counter of each table goes on after every key the
/// live file gave out. A live file found damaged is emptied first (its content was kept before):
/// its pages cannot be trusted to be rewritten in place. Throws EBackupError; nothing has changed
/// then, but for such an emptied file.
void replaceAll(const QList<Replacement> &files);

} // namespace tablefilerestore
} // namespace tivelmar
