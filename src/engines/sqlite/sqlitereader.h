#pragma once

#include "storage/rowreader.h"

#include <QString>
#include <memory>
#include <unordered_map>

namespace tivelmar {

class SqliteConnection;
class SqliteStatement;
class SqliteTable;

/// Reads rows of one SQLite table file by key (see storage::RowReader): every read is a short
/// LIMIT query that seeks from a known position, run through SQLite's own prepared statements,
/// kept for the reader's life and reset after each read so that no read transaction stays open.
/// It reads through the table's own connection, or through copy (a copy of the file with the
/// same layout, such as a snapshot's), which must outlive the reader.
class SqliteReader : public storage::RowReader {
public:
    SqliteReader(SqliteTable &table, storage::ReadSpec spec, SqliteConnection *copy = nullptr);
    ~SqliteReader() override;
    SqliteReader(const SqliteReader &) = delete;
    SqliteReader &operator=(const SqliteReader &) = delete;

    QList<storage::Row> first(int count) override;
    QList<storage::Row> last(int count) override;
    QList<storage::Row> after(const storage::Row &from, int count) override;
    QList<storage::Row> before(const storage::Row &from, int count) override;
    std::optional<storage::Row> byKey(qint64 key, bool matchCondition = false) override;
    std::optional<storage::Row> firstWithPrefix(const QString &column, const QString &prefix) override;
    qint64 count() override;
    qint64 countBefore(const storage::Row &from) override;
    std::optional<storage::Row> at(qint64 place) override;
    std::optional<storage::Row> findNext(const std::optional<storage::Row> &from,
                                         const storage::FindSpec &find) override;

private:
    struct Segment {
        QString where;
        QVariantList values;
        bool descending;
        int orderFrom; // order columns from this one on (then the key) order the segment
    };
    QList<Segment> beforeSegments(const storage::Row &from) const;
    QList<storage::Row> run(const QList<Segment> &segments, int count);
    QList<Segment> afterSegments(const storage::Row &from) const;
    QList<storage::Row> read(const QString &where, const QVariantList &values, const QString &orderBy,
                             int count, bool withCondition = true, qint64 offset = 0);
    qint64 countWhere(const QString &where, const QVariantList &values);
    // The WHERE clause (with its keyword) of a read under the condition and that range, and the
    // values it binds, in their order.
    QString whereClause(const QString &where, bool conditioned) const;
    int bindAll(SqliteStatement &statement, const QVariantList &values, bool conditioned);
    SqliteStatement &prepared(const QString &sql);
    // Makes the computed order's temporary table again when the table changed since.
    void keepSorted();
    QString orderBy(int from, bool descending) const;

    SqliteTable &m_table;
    SqliteConnection &m_connection;
    storage::ReadSpec m_spec;
    QStringList m_quotedOrder;
    QString m_key;
    QString m_selectList;
    QString m_from;
    // A computed order's own index (see keepSorted): the temporary table's quoted name, what it
    // selects, and the change token it was made at.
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
