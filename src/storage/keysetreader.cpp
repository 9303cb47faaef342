#include "storage/keysetreader.h"

#include "storage/enginetable.h"
#include "storage/textfold.h"

#include <QScopeGuard>

namespace tivelmar::storage {

namespace {

QString joined(const QString &a, const QString &b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a + QStringLiteral(" AND ") + b;
}

} // namespace

KeysetReader::KeysetReader(const EngineTable &table, ReadSpec spec)
    : m_table(table)
    , m_spec(std::move(spec))
{}

std::optional<Row> KeysetReader::firstOf(const QList<Row> &rows) const
{
    return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
}

QString KeysetReader::orderBy(int from, bool descending) const
{
    const QString direction =
        descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
    QStringList terms;
    for (int i = from; i < m_names.order.size(); ++i)
        terms.append(m_names.order.at(i) + direction);
    terms.append(keyOrder() + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    return terms.join(QStringLiteral(", "));
}

QString KeysetReader::whereClause(const Sql &where, bool conditioned, QVariantList &bound) const
{
    // Each part in parentheses: a condition or an engine's match may hold an OR.
    QStringList conditions;
    if (conditioned && !m_spec.condition.isEmpty()) {
        conditions.append(u'(' + m_spec.condition.sql + u')');
        bound += m_spec.condition.values;
    }
    if (!where.text.isEmpty()) {
        conditions.append(u'(' + where.text + u')');
        bound += where.values;
    }
    return conditions.isEmpty() ? QString()
                                : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QList<Row> KeysetReader::read(const Sql &where, const QString &orderBy, int count, bool conditioned,
                              qint64 offset)
{
    if (count <= 0)
        return {};
    Sql select;
    select.text = QStringLiteral("SELECT %1 FROM %2").arg(m_names.selectList, m_names.from) +
                  whereClause(where, conditioned, select.values);
    if (!orderBy.isEmpty())
        select.text += QStringLiteral(" ORDER BY ") + orderBy;
    select.text += QStringLiteral(" LIMIT ?");
    select.values.append(count);
    if (offset > 0) {
        select.text += QStringLiteral(" OFFSET ?");
        select.values.append(offset);
    }
    beforeStatement();
    return selectRows(select, count);
}

QString KeysetReader::countOf(const Sql &where, QVariantList &bound) const
{
    return QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_names.from) + whereClause(where, true, bound);
}

// The terms that hold a row's first upTo order values as they are ("x = ?", or "x IS NULL" for
// a blank).
KeysetReader::Sql KeysetReader::equalPrefix(const Row &row, int upTo) const
{
    Sql prefix;
    QStringList terms;
    for (int i = 0; i < upTo; ++i) {
        const QVariant value = row.orderValues.value(i);
        if (value.isNull()) {
            terms.append(m_names.order.at(i) + QStringLiteral(" IS NULL"));
        } else {
            terms.append(m_names.order.at(i) + QStringLiteral(" = ?"));
            prefix.values.append(value);
        }
    }
    prefix.text = terms.join(QStringLiteral(" AND "));
    return prefix;
}

// The rows after a position: same order values up to the last one and a later key, then same up
// to the one before and a later value there, and so on.
QList<KeysetReader::Segment> KeysetReader::afterSegments(const Row &from) const
{
    QList<Segment> segments;
    const int k = int(m_names.order.size());
    for (int j = k; j >= 0; --j) {
        Sql where = equalPrefix(from, j);
        if (j == k) {
            where.text = joined(where.text, m_names.key + QStringLiteral(" > ?"));
            where.values.append(from.key);
        } else if (from.orderValues.value(j).isNull()) {
            where.text = joined(where.text, m_names.order.at(j) + QStringLiteral(" IS NOT NULL"));
        } else {
            where.text = joined(where.text, m_names.order.at(j) + QStringLiteral(" > ?"));
            where.values.append(from.orderValues.at(j));
        }
        segments.append({where, false, j});
    }
    return segments;
}

// The rows before a position, nearest first. Blanks sort before every other value: below a value
// come first the smaller values, then the blanks, each a range of its own (an index serves
// "x < ?" and "x IS NULL", not the two ORed); nothing sorts below a blank.
QList<KeysetReader::Segment> KeysetReader::beforeSegments(const Row &from) const
{
    QList<Segment> segments;
    const int k = int(m_names.order.size());
    for (int j = k; j >= 0; --j) {
        const Sql prefix = equalPrefix(from, j);
        if (j == k) {
            Sql where{joined(prefix.text, m_names.key + QStringLiteral(" < ?")), prefix.values};
            where.values.append(from.key);
            segments.append({where, true, k});
        } else if (!from.orderValues.value(j).isNull()) {
            Sql smaller{joined(prefix.text, m_names.order.at(j) + QStringLiteral(" < ?")), prefix.values};
            smaller.values.append(from.orderValues.at(j));
            segments.append({smaller, true, j});
            segments.append(
                {{joined(prefix.text, m_names.order.at(j) + QStringLiteral(" IS NULL")), prefix.values},
                 true,
                 j});
        }
    }
    return segments;
}

QList<Row> KeysetReader::run(const QList<Segment> &segments, int count)
{
    QList<Row> rows;
    for (const Segment &segment : segments) {
        if (rows.size() >= count)
            break;
        rows += read(segment.where, orderBy(segment.orderFrom, segment.descending), count - int(rows.size()));
    }
    return rows;
}

QList<Row> KeysetReader::first(int count)
{
    return read({}, orderBy(0, false), count);
}

QList<Row> KeysetReader::last(int count)
{
    return read({}, orderBy(0, true), count);
}

QList<Row> KeysetReader::after(const Row &from, int count)
{
    return run(afterSegments(from), count);
}

QList<Row> KeysetReader::before(const Row &from, int count)
{
    return run(beforeSegments(from), count);
}

std::optional<Row> KeysetReader::byKey(qint64 key, bool matchCondition)
{
    // One row at most: no order to ask for.
    return firstOf(read({m_names.key + QStringLiteral(" = ?"), {key}}, {}, 1, matchCondition));
}

std::optional<Row> KeysetReader::at(qint64 place)
{
    if (place < 0)
        return std::nullopt;
    return firstOf(read({}, orderBy(0, false), 1, true, place));
}

qint64 KeysetReader::count()
{
    Sql select;
    select.text = countOf({}, select.values);
    beforeStatement();
    return selectNumber(select);
}

qint64 KeysetReader::countBefore(const Row &from)
{
    // One statement, whatever the segments: one round trip to a server.
    QStringList counts;
    Sql select;
    for (const Segment &segment : beforeSegments(from))
        counts.append(u'(' + countOf(segment.where, select.values) + u')');
    select.text = QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + "));
    beforeStatement();
    return selectNumber(select);
}

std::optional<Row> KeysetReader::firstWithPrefix(const QString &column, const QString &prefix)
{
    if (prefix.isEmpty())
        return firstOf(first(1));
    m_table.requiredColumn(column);
    const Sql match = startsWith(column, prefix);
    const auto searched = qScopeGuard([this] { searchEnds(); });
    searchStarts(Search::Prefix, match);
    return firstOf(read(match, orderBy(0, false), 1));
}

std::optional<Row> KeysetReader::findNext(const std::optional<Row> &from, const FindSpec &find)
{
    m_table.requiredColumn(find.textColumn);
    Sql match = holdsText(find.textColumn, textfold::folded(find.text));
    if (find.number && !find.numberColumn.isEmpty()) {
        match.text = QStringLiteral("(%1 OR %2 = ?)").arg(match.text, m_table.quoted(find.numberColumn));
        match.values.append(*find.number);
    }
    const auto searched = qScopeGuard([this] { searchEnds(); });
    searchStarts(Search::Find, match);
    // The rows after from, as a walk reads them but only those that match; past the last row the
    // find goes on from the first.
    QList<Segment> segments;
    if (from)
        segments = afterSegments(*from);
    segments.append({{}, false, 0});
    for (Segment &segment : segments)
        segment.where = {joined(match.text, segment.where.text), match.values + segment.where.values};
    return firstOf(run(segments, 1));
}

} // namespace tivelmar::storage
