#pragma once

#include "storage/keptrow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tivelmar {
class SqliteConnection;
}

/// The deleted records a table file keeps.
///
/// They live in the file itself, in a second table "tivelmar_deleted" beside the file's own: a
/// copy, value for value and byte for byte, of each deleted record's columns (declared without a
/// type, so that SQLite stores every value as it came), its key and when it was deleted (ISO
/// text, UTC). So the delete and its keeping are one transaction of the file, and a copy of the
/// file (a backup, a restore, a snapshot) carries them. The table is made at the first delete,
/// so a file of an earlier layout opens unchanged; the checks of a table file leave it aside.
namespace tivelmar::keptrecords {

inline constexpr char tableName[] = "tivelmar_deleted";
inline constexpr char deletedAtColumn[] = "tivelmar_deleted_at";

/// Whether a table of a file is the one that keeps its deleted records.
bool isKeptTable(const QString &name);

/// Inside a write transaction: copies the record with that key of the table into the kept
/// records (the kept table is made first, or given the columns the table has gained), then purges
/// what was deleted more than the days kept ago. Throws EDBEngineError.
void keep(SqliteConnection &file, const QString &table, qint64 key);

/// The kept records with the values of those columns (null where the kept table lacks one),
/// oldest first; only those deleted within the days kept unless all is asked. None when the file
/// keeps none.
QList<KeptRow> read(SqliteConnection &file, const QStringList &columns, bool all = false);

/// Inside a write transaction: the file keeps these records instead of the ones it kept (values
/// in the order of columns).
void replace(SqliteConnection &file, const QString &table, const QStringList &columns,
             const QList<KeptRow> &rows);

/// Inside a write transaction: puts the kept record with that key back into the table under its
/// key and drops it from the kept ones, unless the key is in the table already or not kept.
PutBack putBack(SqliteConnection &file, const QString &table, qint64 key);

} // namespace tivelmar::keptrecords
