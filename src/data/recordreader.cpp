/*
 * Builds and runs the SELECT statements that page through a table file by key. The public calls
 * each come down to a WHERE fragment, its values and an ORDER BY text, which read() joins with the
 * fixed select list and the reader's own condition. after() and before() first cut their range
 * into segments, and run() reads these in turn until the count is met. The row they start from
 * must carry one key value per order column, as the rows returned by read() do.
 */
#include "data/recordreader.h"

#include "core/errors.h"
#include "data/tablefile.h"

#include <QSqlQuery>

namespace tivelmar {

RecordReader::RecordReader(TableFile &file, QStringList columns, QStringList orderColumns, QString condition,
                           QVariantList conditionValues)
    : m_file(file)
    , m_columns(std::move(columns))
    , m_order(std::move(orderColumns))
    , m_condition(std::move(condition))
    , m_conditionValues(std::move(conditionValues))
{
    // read() picks values by position, so this order must match it: with two order columns, value
    // 0 is the rowid, values 1 and 2 are the key and the selected columns start at 3.
    QStringList select{QStringLiteral("rowid")};
    for (const QString &column : std::as_const(m_order))
        select.append(quoteIdentifier(column));
    for (const QString &column : std::as_const(m_columns))
        select.append(quoteIdentifier(column));
    m_selectList = select.join(QStringLiteral(", "));
}

RecordReader::~RecordReader() = default;

// The leading columns that a segment already pins to one value are skipped through from. With
// order columns A and B, from = 1 and descending gives B DESC, rowid DESC.
QString RecordReader::orderBy(int from, bool descending) const
{
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    QStringList terms;
    for (int i = from; i < m_order.size(); ++i)
        terms.append(quoteIdentifier(m_order.at(i)) + direction);
    // The rowid settles ties between equal keys, so the order is total and the descending form is
    // its exact reverse.
    terms.append(QStringLiteral("rowid") + direction);
    return terms.join(QStringLiteral(", "));
}

QString RecordReader::equalPrefix(const StoredRow &row, int upTo, QVariantList &values) const
{
    QStringList terms;
    for (int i = 0; i < upTo; ++i) {
        const QString column = quoteIdentifier(m_order.at(i));
        // In SQL "= NULL" is never true, so a blank needs IS NULL, which takes no placeholder. A
        // value is added only where a '?' is written, which keeps both in step.
        if (row.key.at(i).isNull()) {
            terms.append(column + QStringLiteral(" IS NULL"));
        } else {
            terms.append(column + QStringLiteral(" = ?"));
            values.append(row.key.at(i));
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

// The records after a key are the concatenation of segments: same key columns up to the last one
// and a later rowid, then same up to the one before and a later value there, and so on. Each
// segment is a plain range an index serves, where one compound OR condition would not be.
QList<StoredRow> RecordReader::after(const StoredRow &from, int count)
{
    // With order columns A and B and a row where A is 5, B is blank and the rowid is 9, the
    // segments are: A = 5 AND B IS NULL AND rowid > 9; A = 5 AND B IS NOT NULL; A > 5.
    QList<Segment> segments;
    const int k = int(m_order.size());
    for (int j = k; j >= 0; --j) {
        QVariantList values;
        QString where = equalPrefix(from, j, values);
        QString range;
        if (j == k) {
            range = QStringLiteral("rowid > ?");
            values.append(from.rowid);
        } else if (from.key.at(j).isNull()) {
            range = quoteIdentifier(m_order.at(j)) + QStringLiteral(" IS NOT NULL");
        } else {
            range = quoteIdentifier(m_order.at(j)) + QStringLiteral(" > ?");
            values.append(from.key.at(j));
        }
        where = where.isEmpty() ? range : where + QStringLiteral(" AND ") + range;
        segments.append({where, values, false, j == k ? k : j});
    }
    return run(segments, count);
}

QList<StoredRow> RecordReader::before(const StoredRow &from, int count)
{
    // Segments run away from the row. With one order column A, value 5 and rowid 9, they are: A =
    // 5 AND rowid < 9; A < 5; A IS NULL. A blank key value adds no segment for its column, since
    // nothing sorts before a blank.
    QList<Segment> segments;
    const int k = int(m_order.size());
    for (int j = k; j >= 0; --j) {
        QVariantList values;
        const QString prefix = equalPrefix(from, j, values);
        const auto joined = [&prefix](const QString &range) {
            return prefix.isEmpty() ? range : prefix + QStringLiteral(" AND ") + range;
        };
        if (j == k) {
            values.append(from.rowid);
            segments.append({joined(QStringLiteral("rowid < ?")), values, true, k});
        } else if (!from.key.at(j).isNull()) {
            // Blank values sort before every other value: first the smaller values, then the blanks.
            QVariantList smaller = values;
            smaller.append(from.key.at(j));
            segments.append(
                {joined(quoteIdentifier(m_order.at(j)) + QStringLiteral(" < ?")), smaller, true, j});
            segments.append(
                {joined(quoteIdentifier(m_order.at(j)) + QStringLiteral(" IS NULL")), values, true, j});
        }
    }
    return run(segments, count);
}

QList<StoredRow> RecordReader::run(const QList<Segment> &segments, int count)
{
    QList<StoredRow> rows;
    for (const Segment &segment : segments) {
        if (rows.size() >= count)
            break;
        // Only the shortfall is asked for: if 10 rows are wanted and the first segment gave 4, the
        // next is limited to 6.
        rows += read(segment.where, segment.values, orderBy(segment.orderFrom, segment.descending),
                     count - int(rows.size()));
    }
    return rows;
}

QList<StoredRow> RecordReader::first(int count)
{
    return read({}, {}, orderBy(0, false), count);
}

QList<StoredRow> RecordReader::last(int count)
{
    return read({}, {}, orderBy(0, true), count);
}

std::optional<StoredRow> RecordReader::byRowid(qint64 rowid, bool matchCondition)
{
    // read() applies m_condition by itself, so it is blanked for a lookup by rowid alone and must
    // be put back on both ways out, or later reads would run unfiltered.
    const QString saved = m_condition;
    if (!matchCondition)
        m_condition.clear();
    QList<StoredRow> rows;
    try {
        rows = read(QStringLiteral("rowid = ?"), {rowid}, QStringLiteral("rowid"), 1);
    } catch (...) {
        m_condition = saved;
        throw;
    }
    m_condition = saved;
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QSqlQuery &RecordReader::prepared(const QString &sql)
{
    // The SQL text is the key. Values and the limit are bound, not written into it, so paging on
    // reuses one statement; a blank in the key changes the text and gets its own.
    std::shared_ptr<QSqlQuery> &query = m_queries[sql];
    if (!query) {
        auto made = std::make_shared<QSqlQuery>(m_file.database());
        made->setForwardOnly(true);
        if (!made->prepare(sql))
            m_file.fail(QStringLiteral("Cannot read the table file %1").arg(m_file.path()),
                        made->lastError());
        query = made;
    }
    return *query;
}

QList<StoredRow> RecordReader::read(const QString &where, const QVariantList &values, const QString &orderBy,
                                    int count)
{
    QStringList conditions;
    // The parentheses keep an OR inside the condition from escaping the AND that joins it to the
    // range.
    if (!m_condition.isEmpty())
        conditions.append(u'(' + m_condition + u')');
    if (!where.isEmpty())
        conditions.append(where);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_selectList, m_file.quotedTable());
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ?");

    QSqlQuery &query = prepared(sql);
    int position = 0;
    // Binding follows the order of the placeholders in the text: condition, range, limit. With the
    // condition blanked its values must be left out too, or they would fill the wrong
    // placeholders.
    if (!m_condition.isEmpty())
        for (const QVariant &value : std::as_const(m_conditionValues))
            query.bindValue(position++, value);
    for (const QVariant &value : values)
        query.bindValue(position++, value);
    query.bindValue(position, count);
    if (!query.exec())
        m_file.fail(QStringLiteral("Cannot read the table file %1").arg(m_file.path()), query.lastError());

    QList<StoredRow> rows;
    rows.reserve(count);
    const int keyCount = int(m_order.size());
    const int columnCount = int(m_columns.size());
    while (query.next()) {
        StoredRow row;
        row.rowid = query.value(0).toLongLong();
        row.key.reserve(keyCount);
        for (int i = 0; i < keyCount; ++i)
            row.key.append(query.value(1 + i));
        row.values.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            row.values.append(query.value(1 + keyCount + i));
        rows.append(std::move(row));
    }
    // next() returns false both at the end and on an error, and finish() clears the error, so it
    // is taken first.
    const QSqlError error = query.lastError();
    query.finish(); // ends the read transaction so that writers are not held up
    if (error.isValid())
        m_file.fail(QStringLiteral("Cannot read the table file %1").arg(m_file.path()), error);
    return rows;
}

} // namespace tivelmar
