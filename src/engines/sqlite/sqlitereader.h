#pragma once

#include "storage/keysetreader.h"

#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tivelmar {

class SqliteConnection;
class SqliteStatement;
class SqliteTable;

/// Reads rows of one SQLite table file by key (see storage::KeysetReader): every read is a short
/// LIMIT query that seeks from a known position, run through SQLite's own prepared statements,
/// kept for the reader's life and reset after each read so that no read transaction stays open.
/// It reads through the table's own connection, or through copy (a copy of the file with the
/// same layout, such as a snapshot's), which must outlive the reader.
class SqliteReader : public storage::KeysetReader {
public:
    SqliteReader(SqliteTable &table, storage::ReadSpec spec, SqliteConnection *copy = nullptr);
    ~SqliteReader() override;
    SqliteReader(const SqliteReader &) = delete;
    SqliteReader &operator=(const SqliteReader &) = delete;

protected:
    QList<storage::Row> selectRows(const Sql &select, int limit) override;
    qint64 selectNumber(const Sql &select) override;
    Sql holdsText(const QString &column, const QString &foldedText) const override;
    Sql startsWith(const QString &column, const QString &prefix) const override;
    // Makes the computed order's temporary table again when the table changed since.
    void beforeStatement() override;

private:
    // The statement of that text, prepared once, with the values bound.
    SqliteStatement &bound(const Sql &sql);

    SqliteTable &m_table;
    SqliteConnection &m_connection;
    // A computed order's own index (see beforeStatement): the temporary table's quoted name, what
    // it selects, and the change token it was made at.
    QString m_sortName;
    QString m_sortTable;
    QString m_sortSelect;
    std::optional<quint64> m_sortedAt;
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>> m_statements;
};

namespace sqlitereader {
/// Adds the functions the readers use to a connection: tivelmar_starts(text, foldedPrefix),
/// tivelmar_contains(text, foldedText), tivelmar_fold(text) and tivelmar_month(text).
void registerFunctions(SqliteConnection &connection);
} // namespace sqlitereader

} // namespace tivelmar
