#pragma once

#include <QString>
#include <QStringList>

namespace tivelmar {

class PgConnection;
struct ColumnSpec;
struct TableSpec;

/// The program's three tables on a PostgreSQL server, with the same field names, kinds and sizes
/// as the table files: number as double precision, text of N as varchar(N) COLLATE "C" (code point
/// order, as in the files), date as date; each with the record key tivelmar_key (an identity column,
/// never reused) and the index IndexCodigoAluno on the students.
namespace pgschema {

/// The server's type for a column ("double precision", "varchar(50) COLLATE \"C\"", "date").
QString columnType(const ColumnSpec &column);

struct InitResult {
    QStringList created; ///< tables made
    QStringList kept;    ///< tables that were there already, left untouched
};
/// Makes every missing table (and its index) in one transaction; never changes an existing one's
/// layout, but gives every table the user owns its description (describeTables). Throws
/// EDBEngineError when the server refuses (a user without the right to create tables).
InitResult createTables(PgConnection &connection);

/// Brings a database made by an earlier version to the program's layout: makes each table added
/// since (with its first records) and gives each table the fields added since, in one transaction;
/// a missing table of the first layout is left for the start to name. Returns what it changed
/// (nothing when it is current). Throws EDBEngineError when the server refuses.
QStringList upgradeLayout(PgConnection &connection);

/// Writes each table's and field's description (tablenotes: what it holds, its kind in the
/// program) as the server's COMMENT ON TABLE and COLUMN, for psql and the other tools that read
/// the tables, the table of deleted records among them; a table missing or owned by another user
/// is left as it is. Runs in the caller's
/// transaction, if any. Throws EDBEngineError when the server refuses.
void describeTables(PgConnection &connection);

/// What a start would trip over on the server, one line each (empty when nothing); notes gets
/// what does not stop a start (a table the user may only read).
QStringList check(PgConnection &connection, QStringList *notes = nullptr);

} // namespace pgschema
} // namespace tivelmar
