#include "data/sqlite/sqlitesnapshotreader.h"

#include "core/errors.h"
#include "data/sqlite/sqlitetable.h"

#include <QFile>
#include <QScopeGuard>
#include <sqlite3.h>

namespace tivelmar {

namespace sqlitesnapshot {

Copy::Copy(const SqliteTable &table, int busyTimeoutMs)
{
    const auto fail = [&](sqlite3 *on, int code) {
        const QString native = QString::fromUtf8(on ? sqlite3_errmsg(on) : sqlite3_errstr(code));
        throw EDBEngineError(QStringLiteral("Cannot read the table file %1: %2")
                                 .arg(table.location(), table.describe(code, native)));
    };
    sqlite3 *source = nullptr;
    const auto closeSource = qScopeGuard([&] { sqlite3_close_v2(source); });
    int rc = sqlite3_open_v2(QFile::encodeName(table.location()).constData(), &source, SQLITE_OPEN_READONLY,
                             nullptr);
    if (rc != SQLITE_OK)
        fail(source, rc);
    sqlite3_busy_timeout(source, busyTimeoutMs);
    // An empty name: a private temporary database, kept in memory while it is small.
    rc = sqlite3_open_v2("", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto closeCopyOnFailure = qScopeGuard([&] {
        sqlite3_close_v2(handle);
        handle = nullptr;
    });
    if (rc != SQLITE_OK)
        fail(handle, rc);

    // The read transaction is taken first (waiting for a writer as long as the table does), so
    // that the copy is of one committed state however long it takes.
    rc = sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(source, rc);
    sqlite3_backup *backup = sqlite3_backup_init(handle, "main", source, "main");
    if (!backup)
        fail(handle, sqlite3_errcode(handle));
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        fail(source, rc);
    if (finished != SQLITE_OK)
        fail(handle, finished);
    sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
    sqlitereader::registerFunctions(handle);
    closeCopyOnFailure.dismiss();
}

Copy::~Copy()
{
    sqlite3_close_v2(handle);
}

} // namespace sqlitesnapshot

// The copy is a base made before the reader and closed after it, once its statements are gone.
SqliteSnapshotReader::SqliteSnapshotReader(SqliteTable &table, storage::ReadSpec spec, int busyTimeoutMs)
    : sqlitesnapshot::Copy(table, busyTimeoutMs)
    , SqliteReader(table, std::move(spec), sqlitesnapshot::Copy::handle)
{}

} // namespace tivelmar
