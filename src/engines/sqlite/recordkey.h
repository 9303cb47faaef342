#pragma once

#include <QString>

/// The record key of SQLite table files.
///
/// A table file's table carries a column "tivelmar_key INTEGER PRIMARY KEY AUTOINCREMENT": the
/// row id itself, which SQLite never gives out twice (AUTOINCREMENT keeps the highest key ever
/// used in sqlite_sequence, inside the same file, so a file copy or a backup carries it, and
/// VACUUM keeps it because it is a declared column). A copy to another engine copies the column's
/// values as the keys and starts that engine's sequence after the highest. Cursors never show it.
///
/// Files of the earlier layout (no key column: SQLite reused the highest row id after a delete)
/// are changed in place when first opened for writing, in one transaction: the table is rebuilt
/// with the key column first, each record keeping its row id as its key, the indexes made again.
/// A file that may only be read stays as it is and is read by row id.
namespace tivelmar {
class SqliteConnection;
}

namespace tivelmar::recordkey {

inline constexpr char columnName[] = "tivelmar_key";
/// The column as it is declared in CREATE TABLE.
QString columnDeclaration();

/// Whether the table of the file has the key column.
bool hasKeyColumn(SqliteConnection &file, const QString &tableName);

/// Gives the table its key column if it has none (see above), waiting for other programs'
/// writes up to the connection's busy timeout. Throws EDBEngineError saying why it could not.
void ensureKeyColumn(SqliteConnection &file, const QString &tableName);

} // namespace tivelmar::recordkey
