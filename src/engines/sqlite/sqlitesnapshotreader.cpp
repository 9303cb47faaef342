#include "engines/sqlite/sqlitesnapshotreader.h"

#include "core/errors.h"
#include "engines/sqlite/sqlitetable.h"

namespace tivelmar {

namespace sqlitesnapshot {

Copy::Copy(const SqliteTable &table, int busyTimeoutMs)
    : copy(QString(), SqliteConnection::Mode::Temporary)
{
    copy.setDescribed(table.described());
    const QString reading = QStringLiteral("Cannot read the table file %1").arg(table.location());
    SqliteConnection source(table.location(), SqliteConnection::Mode::ReadOnly, busyTimeoutMs);
    // The read transaction is taken first (waiting for a writer as long as the table does), so
    // that the copy is of one committed state however long it takes.
    source.exec(QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master"), reading);
    source.copyInto(copy, -1, reading);
    source.execQuietly(QStringLiteral("COMMIT"));
    sqlitereader::registerFunctions(copy);
}

} // namespace sqlitesnapshot

// The copy is a base made before the reader and closed after it, once its statements are gone.
SqliteSnapshotReader::SqliteSnapshotReader(SqliteTable &table, storage::ReadSpec spec, int busyTimeoutMs)
    : sqlitesnapshot::Copy(table, busyTimeoutMs)
    , SqliteReader(table, std::move(spec), &this->copy)
{}

} // namespace tivelmar
