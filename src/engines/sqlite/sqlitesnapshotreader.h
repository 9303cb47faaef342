#pragma once

#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitereader.h"

namespace tivelmar {

class SqliteTable;

namespace sqlitesnapshot {
/// A private temporary database holding a copy of a table file as one committed state, made on
/// a connection of its own to the file with SQLite's online backup in one read transaction (a
/// writer's lock is waited for busyTimeoutMs). Closed when it goes. Throws EDBEngineError naming
/// the file when it cannot be read.
struct Copy {
    Copy(const SqliteTable &table, int busyTimeoutMs);
    SqliteConnection copy;
};
} // namespace sqlitesnapshot

/// Reads one snapshot of an SQLite table file (see storage::Table::snapshotReader): the rows of
/// its copy, in the ReadSpec's order and under its condition, while writers go on with the file.
/// The copy goes with the reader.
class SqliteSnapshotReader : private sqlitesnapshot::Copy, public SqliteReader {
public:
    SqliteSnapshotReader(SqliteTable &table, storage::ReadSpec spec, int busyTimeoutMs);
};

} // namespace tivelmar
