#include "data/sqlite/sqlitesnapshotreader.h"

#include "core/errors.h"
#include "data/sqlite/sqlitereader.h"
#include "data/sqlite/sqlitetable.h"

#include <QFile>
#include <sqlite3.h>

namespace tivelmar {

namespace {

// A connection of the C API, closed when it goes.
struct Connection {
    sqlite3 *handle = nullptr;
    ~Connection() { sqlite3_close_v2(handle); }
    sqlite3 *release() { return std::exchange(handle, nullptr); }
};

} // namespace

SqliteSnapshotReader::SqliteSnapshotReader(SqliteTable &table, storage::ReadSpec spec, int busyTimeoutMs)
{
    const QString doing = QStringLiteral("Cannot read the table file %1").arg(table.location());
    const auto fail = [&](sqlite3 *handle, int code) {
        throw EDBEngineError(QStringLiteral("%1: %2").arg(
            doing,
            table.describe(code, QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code)))));
    };
    Connection source;
    int rc = sqlite3_open_v2(QFile::encodeName(table.location()).constData(), &source.handle,
                             SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        fail(source.handle, rc);
    sqlite3_busy_timeout(source.handle, busyTimeoutMs);
    Connection copy;
    // An empty name: a private temporary database, kept in memory while it is small.
    rc = sqlite3_open_v2("", &copy.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        fail(copy.handle, rc);

    // The read transaction is taken first (waiting for a writer as long as the table does), so
    // that the copy is of one committed state however long it takes.
    rc = sqlite3_exec(source.handle, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(source.handle, rc);
    sqlite3_backup *backup = sqlite3_backup_init(copy.handle, "main", source.handle, "main");
    if (!backup)
        fail(copy.handle, sqlite3_errcode(copy.handle));
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        fail(source.handle, rc);
    if (finished != SQLITE_OK)
        fail(copy.handle, finished);
    sqlite3_exec(source.handle, "COMMIT", nullptr, nullptr, nullptr);

    sqlitereader::registerFunctions(copy.handle);
    m_reader = std::make_unique<SqliteReader>(table, std::move(spec), copy.handle);
    m_copy = copy.release();
}

SqliteSnapshotReader::~SqliteSnapshotReader()
{
    m_reader.reset(); // its statements first
    sqlite3_close_v2(m_copy);
}

QList<storage::Row> SqliteSnapshotReader::first(int count)
{
    return m_reader->first(count);
}

QList<storage::Row> SqliteSnapshotReader::last(int count)
{
    return m_reader->last(count);
}

QList<storage::Row> SqliteSnapshotReader::after(const storage::Row &from, int count)
{
    return m_reader->after(from, count);
}

QList<storage::Row> SqliteSnapshotReader::before(const storage::Row &from, int count)
{
    return m_reader->before(from, count);
}

std::optional<storage::Row> SqliteSnapshotReader::byKey(qint64 key, bool matchCondition)
{
    return m_reader->byKey(key, matchCondition);
}

std::optional<storage::Row> SqliteSnapshotReader::firstWithPrefix(const QString &column,
                                                                  const QString &prefix)
{
    return m_reader->firstWithPrefix(column, prefix);
}

} // namespace tivelmar
