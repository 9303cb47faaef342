#pragma once

#include "data/storage/rowreader.h"
#include "data/storage/storagerow.h"

#include <QHash>
#include <memory>

class QSqlQuery;

namespace tivelmar {

class PgTable;

/// Reads a table on the server by key: each read is one short query with LIMIT that seeks from
/// a known position ("after this one" split into segments that each use the order's index), so
/// the table's size does not matter and no cursor stays open on the server between calls.
/// Blanks sort first (NULLS FIRST); text compares by code point (COLLATE "C").
class PgRowReader : public storage::RowReader {
public:
    PgRowReader(PgTable &table, storage::ReadSpec spec);
    ~PgRowReader() override;

    QList<storage::Row> first(int count) override;
    QList<storage::Row> last(int count) override;
    QList<storage::Row> after(const storage::Row &from, int count) override;
    QList<storage::Row> before(const storage::Row &from, int count) override;
    std::optional<storage::Row> byKey(qint64 key, bool matchCondition = false) override;
    std::optional<storage::Row> firstWithPrefix(const QString &column, const QString &prefix) override;

private:
    struct Segment {
        QString where;
        QVariantList values;
        int orderFrom; // the order columns from this one on (then the key) order the segment
    };
    QList<storage::Row> run(const QList<Segment> &segments, bool descending, int count);
    QList<storage::Row> read(const QString &where, const QVariantList &values, const QString &orderBy, int count);
    QString orderBy(int from, bool descending) const;
    QString equalPrefix(const storage::Row &row, int upTo, QVariantList &values) const;
    QSqlQuery &prepared(const QString &sql);

    PgTable &m_table;
    storage::ReadSpec m_spec;
    QStringList m_order; // quoted order columns
    QString m_selectList;
    QString m_condition;
    quint64 m_generation = 0;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_queries;
};

} // namespace tivelmar
