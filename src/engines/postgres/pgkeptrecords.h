#pragma once

#include "storage/keptrow.h"

#include <QList>
#include <QString>

namespace tivelmar {
class PgConnection;
struct ColumnSpec;
} // namespace tivelmar

/// The deleted records a PostgreSQL server keeps for the program's tables.
///
/// One table "tivelmar_deleted" holds them for every table: the table's name, the record's key,
/// when it was deleted (the server's clock) and the record's other values as one JSON object by
/// column name, so a field the table gains or loses later does not touch what is kept. A delete
/// keeps its record in the same statement that deletes it. The table is made by the layout
/// (pgschema::createTables) or, on a server of an earlier layout, by the first delete.
namespace tivelmar::pgkeptrecords {

/// Inside a transaction: makes the table of kept records when the server lacks it.
void ensureTable(PgConnection &server);

/// Inside a transaction: deletes the record with that key from the table (quoted: its name for
/// SQL; name: as the server spells it) and keeps it, then purges what was deleted more than the
/// days kept ago. Returns whether a record was deleted.
bool removeAndKeep(PgConnection &server, const QString &quoted, const QString &name, qint64 key);

/// The table's kept records with the values of those columns (raw as the server gives them:
/// numbers as double, the rest as text), oldest first; only those of the days kept unless all
/// is asked. None when the server keeps none.
QList<keptrecords::KeptRow> read(PgConnection &server, const QString &table, const QList<ColumnSpec> &columns,
                                 bool all = false);

/// Inside a transaction: the server keeps these records of the table instead of the ones it kept
/// (values in the order of columns, as a table file stores them).
void replace(PgConnection &server, const QString &table, const QList<ColumnSpec> &columns,
             const QList<keptrecords::KeptRow> &rows);

/// Inside a transaction: puts the kept record with that key back into the table under its key,
/// unless the key is in the table already or is not kept. Failures of the server name the table
/// as described.
keptrecords::PutBack putBack(PgConnection &server, const QString &quoted, const QString &name, qint64 key,
                             const QString &described);

} // namespace tivelmar::pgkeptrecords
