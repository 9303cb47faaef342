#pragma once

#include "data/storage/rowreader.h"

#include <memory>

struct sqlite3;

namespace tivelmar {

class SqliteReader;
class SqliteTable;

/// Reads one snapshot of an SQLite table file (see storage::Table::snapshotReader): made on a
/// connection of its own to the file, which copies the whole file with SQLite's online backup in
/// one read transaction into a private temporary database and closes again. The rows are then
/// read from that copy, in the spec's order and under its condition, while writers go on with
/// the file. The copy goes with the reader.
class SqliteSnapshotReader : public storage::RowReader {
public:
    /// Throws EDBEngineError naming the file when it cannot be read (busyTimeoutMs: how long a
    /// writer's lock is waited for).
    SqliteSnapshotReader(SqliteTable &table, storage::ReadSpec spec, int busyTimeoutMs);
    ~SqliteSnapshotReader() override;
    SqliteSnapshotReader(const SqliteSnapshotReader &) = delete;
    SqliteSnapshotReader &operator=(const SqliteSnapshotReader &) = delete;

    QList<storage::Row> first(int count) override;
    QList<storage::Row> last(int count) override;
    QList<storage::Row> after(const storage::Row &from, int count) override;
    QList<storage::Row> before(const storage::Row &from, int count) override;
    std::optional<storage::Row> byKey(qint64 key, bool matchCondition = false) override;
    std::optional<storage::Row> firstWithPrefix(const QString &column, const QString &prefix) override;

private:
    sqlite3 *m_copy = nullptr;
    std::unique_ptr<SqliteReader> m_reader;
};

} // namespace tivelmar
