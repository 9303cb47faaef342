#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSqlQuery;

namespace tivelmar {

class TableFile;

/// One record as read from the file: its rowid, its values of the order columns (the key,
/// raw as stored) and of the selected columns (raw as stored).
struct StoredRow {
    qint64 rowid = 0;
    QVariantList key;
    QVariantList values;
};

/// Reads records of one table file by key: in rowid order, or in the order of some columns then
/// rowid, restricted by an optional condition. Every read is a short LIMIT query that seeks from a
/// known key, so the table's size does not matter. Keeps its prepared queries; no statement stays
/// open between calls. Failures throw EDBEngineError without a cursor name.
class RecordReader {
public:
    /// columns and orderColumns are names of columns of the file; condition is an SQL expression
    /// over quoted column names with '?' placeholders filled from conditionValues (may be empty).
    RecordReader(TableFile &file, QStringList columns, QStringList orderColumns, QString condition = {},
                 QVariantList conditionValues = {});
    ~RecordReader();

    /// The first (last) records, nearest the start (end) first.
    QList<StoredRow> first(int count);
    QList<StoredRow> last(int count);
    /// Records after (before) a key in order, nearest first; the key need not exist any more.
    QList<StoredRow> after(const StoredRow &from, int count);
    QList<StoredRow> before(const StoredRow &from, int count);
    /// The record with that rowid; with matchCondition, only when it meets the condition.
    std::optional<StoredRow> byRowid(qint64 rowid, bool matchCondition = false);

private:
    struct Segment {
        QString where;
        QVariantList values;
        bool descending;
        int orderFrom; // order columns from this one on (then rowid) order the segment
    };
    QList<StoredRow> run(const QList<Segment> &segments, int count);
    QList<StoredRow> read(const QString &where, const QVariantList &values, const QString &orderBy,
                          int count);
    QSqlQuery &prepared(const QString &sql);
    QString orderBy(int from, bool descending) const;
    QString equalPrefix(const StoredRow &row, int upTo, QVariantList &values) const;

    TableFile &m_file;
    QStringList m_columns;
    QStringList m_order;
    QString m_condition;
    QVariantList m_conditionValues;
    QString m_selectList;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_queries;
};

} // namespace tivelmar
