#include "engines/postgres/pgrowreader.h"

#include "core/errors.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgtable.h"
#include "storage/filecolumn.h"
#include "storage/keysetterms.h"
#include "storage/textfold.h"

#include <libpq-fe.h>
#include <vector>

namespace tivelmar {

PgRowReader::PgRowReader(PgTable &table, storage::ReadSpec spec, std::unique_ptr<PgConnection> own)
    : m_table(table)
    , m_own(std::move(own))
    , m_spec(std::move(spec))
{
    // The rows come in the server's binary form: numbers as double precision (no round through
    // their text), texts as they are, dates as their ISO text (the session's DateStyle is ISO) as
    // the cursor takes them, anything else as its text.
    const auto selected = [&](const QString &column) -> QString {
        const FileColumn *found = m_table.column(column);
        const QString quoted = m_table.quoted(column);
        if (!found)
            return quoted + QStringLiteral("::text");
        switch (found->kind) {
        case FileKind::Float:
            return found->declaredType == u"double precision" ? quoted : quoted + QStringLiteral("::float8");
        case FileKind::Integer:
            return quoted + QStringLiteral("::int8");
        case FileKind::String:
        case FileKind::Memo:
            return quoted;
        default:
            return quoted + QStringLiteral("::text");
        }
    };
    QStringList select{quoteIdentifier(PgTable::keyColumn())};
    for (qsizetype i = 0; i < m_spec.orderColumns.size(); ++i) {
        const QString &column = m_spec.orderColumns.at(i);
        const QString quoted = m_table.quoted(column);
        switch (m_spec.orderCollations.value(i, storage::Collation::Stored)) {
        case storage::Collation::Stored:
            m_order.append(quoted);
            select.append(selected(column));
            break;
        // The same expressions as the server's indexes of these orders (pgfolding), so that they serve.
        case storage::Collation::Folded:
            m_order.append(pgfolding::orderFolded(quoted, m_table.foldingCollation()));
            select.append(m_order.last());
            break;
        case storage::Collation::Month:
            m_order.append(pgfolding::month(quoted, m_table.foldingCollation()));
            select.append(m_order.last());
            break;
        }
    }
    for (const QString &column : std::as_const(m_spec.columns))
        select.append(selected(column));
    m_selectList = select.join(QStringLiteral(", "));
    // A stream goes on by its own place, not by the order's values: it need not compute them for
    // each row (the folded name is the costly part of a row).
    QStringList streamSelect = select;
    for (qsizetype i = 1; i <= m_order.size(); ++i)
        streamSelect[i] = QStringLiteral("NULL::text");
    m_streamSelectList = streamSelect.join(QStringLiteral(", "));
    m_condition = m_spec.condition.sql;
}

PgRowReader::~PgRowReader() = default;

namespace {

constexpr int readAheadLimit = 1024;

// The rows of one read in the server's binary form; a value becomes a QVariant when it is read.
class PgPageRows : public storage::RowSource {
public:
    PgPageRows(PgResult result, int firstValue)
        : m_result(std::move(result))
        , m_firstValue(firstValue)
    {
        for (int c = 0; c < m_result.columnCount(); ++c)
            m_types.push_back(PQftype(m_result.handle(), c));
    }

    pg_result *handle() const { return m_result.handle(); }

    // Any column of the result, by its place in the statement's select list.
    QVariant cell(int row, int c) const
    {
        pg_result *result = m_result.handle();
        // Only an empty value can be a blank: most values need not ask.
        const int length = PQgetlength(result, row, c);
        if (length == 0 && PQgetisnull(result, row, c))
            return {};
        return PgResult::fromBinary(PQgetvalue(result, row, c), length, m_types[c]);
    }

    QVariant value(int row, int column) const override { return cell(row, m_firstValue + column); }

private:
    PgResult m_result;
    int m_firstValue;
    std::vector<Oid> m_types;
};

} // namespace

std::optional<QList<storage::Row>> PgRowReader::fromReadAhead(const storage::Row &from, bool forward,
                                                              int count)
{
    PgEngine &engine = m_table.engine();
    const bool fits = !m_ahead.rows.isEmpty() && m_ahead.forward == forward && m_ahead.afterKey == from.key &&
                      m_ahead.afterOrderValues == from.orderValues &&
                      m_ahead.generation == engine.generation() &&
                      m_ahead.token == engine.changeCount(m_table.tableName());
    if (!fits)
        return std::nullopt;
    if (m_ahead.rows.size() < count) {
        m_ahead.rows.clear();
        return std::nullopt; // the end of the table is near: read it again as it is now
    }
    QList<storage::Row> rows = m_ahead.rows.mid(0, count);
    m_ahead.rows.remove(0, count);
    m_ahead.afterKey = rows.last().key;
    m_ahead.afterOrderValues = rows.last().orderValues;
    return rows;
}

void PgRowReader::keepReadAhead(const storage::Row &from, bool forward, QList<storage::Row> rows, int count)
{
    Q_UNUSED(from)
    PgEngine &engine = m_table.engine();
    m_ahead.forward = forward;
    m_ahead.token = engine.changeCount(m_table.tableName());
    m_ahead.generation = engine.generation();
    m_ahead.rows = rows.mid(count);
    if (!rows.isEmpty()) {
        const storage::Row &last = rows.at(qMin<qsizetype>(count, rows.size()) - 1);
        m_ahead.afterKey = last.key;
        m_ahead.afterOrderValues = last.orderValues;
    }
}

QString PgRowReader::orderBy(int from, bool descending) const
{
    // Blanks come first going up, so last going down.
    const QString direction =
        descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
    QStringList terms;
    for (int i = from; i < m_order.size(); ++i)
        terms.append(m_order.at(i) + direction);
    // "+ 0": the same order, which the key's index cannot give (see findNext).
    terms.append(quoteIdentifier(PgTable::keyColumn()) +
                 (m_unorderedKey ? QStringLiteral(" + 0") : QString()) +
                 (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    return terms.join(QStringLiteral(", "));
}

QString PgRowReader::whereClause(const QString &where, const QVariantList &values, QVariantList &bound) const
{
    QStringList conditions;
    if (!m_condition.isEmpty()) {
        conditions.append(u'(' + m_condition + u')');
        bound = m_spec.condition.values;
    }
    if (!where.isEmpty()) {
        conditions.append(u'(' + where + u')');
        bound += values;
    }
    return conditions.isEmpty() ? QString()
                                : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

const QString &PgRowReader::readFailure()
{
    // Made once: a walk reads often, and the table's place does not change under a reader.
    if (m_readFailure.isEmpty())
        m_readFailure = QStringLiteral("Cannot read %1").arg(m_table.location());
    return m_readFailure;
}

qint64 PgRowReader::countWhere(const QString &where, const QVariantList &values)
{
    QVariantList bound;
    const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(m_table.quotedTable()) +
                        whereClause(where, values, bound);
    PgConnection &connection = m_own ? *m_own : m_table.engine().session();
    PgResult counted = connection.exec(sql, bound, readFailure());
    return counted.next() ? counted.value(0).toLongLong() : 0;
}

qint64 PgRowReader::count()
{
    return countWhere({}, {});
}

qint64 PgRowReader::countBefore(const storage::Row &from)
{
    qint64 before = 0;
    for (const Segment &segment : beforeSegments(from))
        before += countWhere(segment.where, segment.values);
    return before;
}

std::optional<storage::Row> PgRowReader::at(qint64 place)
{
    if (place < 0)
        return std::nullopt;
    const QList<storage::Row> rows = read({}, {}, orderBy(0, false), 1, place);
    return rows.isEmpty() ? std::nullopt : std::optional<storage::Row>(rows.first());
}

QList<storage::Row> PgRowReader::read(const QString &where, const QVariantList &values,
                                      const QString &orderBy, int count, qint64 offset)
{
    QVariantList bound;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_selectList, m_table.quotedTable()) +
                  whereClause(where, values, bound);
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    sql += QStringLiteral(" LIMIT ?");
    bound.append(qMax(1, count));
    if (offset > 0) {
        sql += QStringLiteral(" OFFSET ?");
        bound.append(offset);
    }

    // Prepared once per session: a walk repeats the same few statements with other values. A
    // snapshot reader reads on its own session.
    PgConnection &connection = m_own ? *m_own : m_table.engine().session();
    // A search is planned for its own text each time: a plan made for any text (a prepared
    // statement's, after a few runs) reads a whole large table for a text nobody has.
    if (m_searching)
        return rowsOf(connection.execBinaryOnce(sql, bound, readFailure()));
    return rowsOf(connection.execBinary(sql, bound, readFailure()));
}

QList<storage::Row> PgRowReader::rowsOf(PgResult result, bool orderValues) const
{
    const int orderCount = int(m_order.size());
    const int valueCount = int(m_spec.columns.size());
    // The page stays in the form the server sent it; the values are converted as they are read.
    const auto page = std::make_shared<const PgPageRows>(std::move(result), 1 + orderCount);
    const int rowCount = PQntuples(page->handle());
    QList<storage::Row> rows;
    rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        storage::Row row;
        row.key = page->cell(r, 0).toLongLong();
        if (orderValues) {
            row.orderValues.reserve(orderCount);
            for (int i = 0; i < orderCount; ++i)
                row.orderValues.append(PgTable::rawValue(page->cell(r, 1 + i)));
        }
        row.values = storage::RowValues(page, r, valueCount); // dates come as text already
        rows.append(std::move(row));
    }
    return rows;
}

namespace {
constexpr auto streamCursor = "tivelmar_stream";
// Rows fetched from the stream at a time: few round trips, and memory that stays the same.
constexpr int streamBatch = 2048;
} // namespace

QList<storage::Row> PgRowReader::streamFirst(int count)
{
    PgConnection &connection = *m_own;
    if (m_stream.open)
        connection.execOnce(QStringLiteral("CLOSE %1").arg(QLatin1StringView(streamCursor)), {},
                            readFailure());
    m_stream = {};
    QVariantList bound;
    const QString sql = QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR SELECT %2 FROM %3")
                            .arg(QLatin1StringView(streamCursor), m_streamSelectList, m_table.quotedTable()) +
                        whereClause({}, {}, bound) + QStringLiteral(" ORDER BY ") + orderBy(0, false);
    connection.execOnce(sql, bound, readFailure());
    m_stream.open = true;
    return streamNext(count);
}

QList<storage::Row> PgRowReader::streamNext(int count)
{
    while (m_stream.rows.size() < count && !m_stream.ended) {
        const int wanted = qMax(count, streamBatch);
        QList<storage::Row> batch =
            rowsOf(m_own->execBinaryOnce(
                       QStringLiteral("FETCH %1 FROM %2").arg(wanted).arg(QLatin1StringView(streamCursor)),
                       {}, readFailure()),
                   false);
        m_stream.ended = batch.size() < wanted;
        m_stream.rows += std::move(batch);
    }
    QList<storage::Row> rows = m_stream.rows.mid(0, count);
    m_stream.rows.remove(0, rows.size());
    if (!rows.isEmpty()) {
        m_stream.lastKey = rows.last().key;
        m_stream.lastOrder = rows.last().orderValues;
    }
    return rows;
}

storage::Row PgRowReader::withOrderValues(const storage::Row &from)
{
    // A row of the stream came without its order's values; a read by position needs them.
    if (m_order.isEmpty() || from.orderValues.size() == m_order.size() || !m_stream.open)
        return from;
    std::optional<storage::Row> found = byKey(from.key);
    if (!found)
        throw EDBEngineError(QStringLiteral("%1: the record read is not in the snapshot").arg(readFailure()));
    return *found;
}

bool PgRowReader::streamGoesOnFrom(const storage::Row &from) const
{
    return m_stream.open && from.key == m_stream.lastKey && from.orderValues == m_stream.lastOrder;
}

QList<storage::Row> PgRowReader::run(const QList<Segment> &segments, bool descending, int count)
{
    QList<storage::Row> rows;
    for (const Segment &segment : segments) {
        if (rows.size() >= count)
            break;
        rows += read(segment.where, segment.values, orderBy(segment.orderFrom, descending),
                     count - int(rows.size()));
    }
    return rows;
}

QList<storage::Row> PgRowReader::first(int count)
{
    // A snapshot is read from its start to its end (a report, a backup): one ordered stream in its
    // transaction, never a query per page.
    if (m_own)
        return streamFirst(count);
    return read({}, {}, orderBy(0, false), count);
}

QList<storage::Row> PgRowReader::last(int count)
{
    return read({}, {}, orderBy(0, true), count);
}

// The rows after a position: first those equal in every order column with a larger key, then
// those equal in all but the last order column and larger in it, and so on. Each segment is a
// range of the order's index.
QList<storage::Row> PgRowReader::after(const storage::Row &from, int count)
{
    if (m_own && streamGoesOnFrom(from))
        return streamNext(count);
    return readingAhead(withOrderValues(from), true, count);
}

QList<storage::Row> PgRowReader::readingAhead(const storage::Row &from, bool forward, int count)
{
    if (std::optional<QList<storage::Row>> ahead = fromReadAhead(from, forward, count))
        return *ahead;
    // A walk that goes on where the last read ended reads twice as far ahead as before.
    const bool goingOn = m_ahead.forward == forward && m_ahead.afterKey == from.key && m_ahead.span > 0;
    const int span = goingOn ? qMin(readAheadLimit, m_ahead.span * 2) : count;
    QList<storage::Row> rows =
        forward ? afterUnbuffered(from, qMax(span, count)) : beforeUnbuffered(from, qMax(span, count));
    keepReadAhead(from, forward, rows, count);
    m_ahead.span = qMax(span, count);
    rows.resize(qMin<qsizetype>(rows.size(), count));
    return rows;
}

QList<storage::Row> PgRowReader::afterUnbuffered(const storage::Row &from, int count)
{
    QList<Segment> segments;
    const int n = int(m_order.size());
    for (int equal = n; equal >= 0; --equal) {
        Segment segment;
        segment.where = storage::keyset::equalPrefix(m_order, from, equal, segment.values);
        const QString join = segment.where.isEmpty() ? QString() : QStringLiteral(" AND ");
        if (equal == n) {
            segment.where += join + quoteIdentifier(PgTable::keyColumn()) + QStringLiteral(" > ?");
            segment.values.append(from.key);
            segment.orderFrom = n;
        } else {
            const QVariant value = from.orderValues.value(equal);
            if (value.isNull()) {
                segment.where += join + m_order.at(equal) + QStringLiteral(" IS NOT NULL");
            } else {
                segment.where += join + m_order.at(equal) + QStringLiteral(" > ?");
                segment.values.append(value);
            }
            segment.orderFrom = equal;
        }
        segments.append(segment);
    }
    return run(segments, false, count);
}

QList<storage::Row> PgRowReader::before(const storage::Row &from, int count)
{
    return readingAhead(withOrderValues(from), false, count);
}

QList<storage::Row> PgRowReader::beforeUnbuffered(const storage::Row &from, int count)
{
    return run(beforeSegments(from), true, count);
}

QList<PgRowReader::Segment> PgRowReader::beforeSegments(const storage::Row &from) const
{
    QList<Segment> segments;
    const int n = int(m_order.size());
    for (int equal = n; equal >= 0; --equal) {
        Segment segment;
        segment.where = storage::keyset::equalPrefix(m_order, from, equal, segment.values);
        const QString join = segment.where.isEmpty() ? QString() : QStringLiteral(" AND ");
        if (equal == n) {
            segment.where += join + quoteIdentifier(PgTable::keyColumn()) + QStringLiteral(" < ?");
            segment.values.append(from.key);
            segment.orderFrom = n;
        } else {
            const QVariant value = from.orderValues.value(equal);
            if (value.isNull())
                continue; // nothing sorts before a blank
            segment.where += join + u'(' + m_order.at(equal) + QStringLiteral(" < ? OR ") +
                             m_order.at(equal) + QStringLiteral(" IS NULL)");
            segment.values.append(value);
            segment.orderFrom = equal;
        }
        segments.append(segment);
    }
    return segments;
}

std::optional<storage::Row> PgRowReader::byKey(qint64 key, bool matchCondition)
{
    const QString where = quoteIdentifier(PgTable::keyColumn()) + QStringLiteral(" = ?");
    QList<storage::Row> rows;
    if (matchCondition || m_condition.isEmpty()) {
        rows = read(where, {key}, {}, 1);
    } else {
        const QString condition = m_condition;
        m_condition.clear();
        try {
            rows = read(where, {key}, {}, 1);
        } catch (...) {
            m_condition = condition;
            throw;
        }
        m_condition = condition;
    }
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QString PgRowReader::folded(const QString &quoted) const
{
    return pgfolding::folded(quoted, m_table.foldingCollation());
}

namespace {

// Marks the reads of a search while it runs.
class SearchScope {
public:
    explicit SearchScope(bool &flag, bool on = true)
        : m_flag(flag)
    {
        m_flag = on;
    }
    ~SearchScope() { m_flag = false; }
    SearchScope(const SearchScope &) = delete;
    SearchScope &operator=(const SearchScope &) = delete;

private:
    bool &m_flag;
};

// The text for LIKE with its own wildcards taken as they are.
QString likeEscaped(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
}

} // namespace

std::optional<storage::Row> PgRowReader::findNext(const std::optional<storage::Row> &from,
                                                  const storage::FindSpec &find)
{
    m_table.requiredColumn(find.textColumn);
    // LIKE on the folded text is what the server's trigram index on it answers.
    QString match = QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(folded(m_table.quoted(find.textColumn)));
    QVariantList values{QString(u'%' + likeEscaped(textfold::folded(find.text)) + u'%')};
    if (find.number && !find.numberColumn.isEmpty()) {
        match = QStringLiteral("(%1 OR %2 = ?)").arg(match, m_table.quoted(find.numberColumn));
        values.append(*find.number);
    }
    const SearchScope searching(m_searching);
    // The server cannot tell how many rows a text matches: left to itself it walks the order's
    // index up to the first match, which for a text few rows hold reads most of a large table.
    // A bounded count of the matches says which way is short: few, and the reads are not let
    // walk the key's index (the trigram index finds the few, then they are sorted).
    const SearchScope fewMatches(m_unorderedKey, fewRowsMatch(match, values));
    QList<storage::Row> rows;
    if (from) {
        // The rows after from, as a walk reads them, but only those that match.
        const QString condition = m_condition;
        const QVariantList conditionValues = m_spec.condition.values;
        m_condition = condition.isEmpty() ? match : u'(' + condition + QStringLiteral(") AND ") + match;
        m_spec.condition.values += values;
        try {
            rows = afterUnbuffered(*from, 1);
        } catch (...) {
            m_condition = condition;
            m_spec.condition.values = conditionValues;
            throw;
        }
        m_condition = condition;
        m_spec.condition.values = conditionValues;
    }
    if (rows.isEmpty())
        rows = read(match, values, orderBy(0, false), 1);
    return rows.isEmpty() ? std::nullopt : std::optional<storage::Row>(rows.first());
}

bool PgRowReader::fewRowsMatch(const QString &match, const QVariantList &values)
{
    constexpr int many = 1000;
    QVariantList bound;
    const QString sql = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1%2 LIMIT %3) AS matching")
                            .arg(m_table.quotedTable(), whereClause(match, values, bound))
                            .arg(many);
    PgConnection &connection = m_own ? *m_own : m_table.engine().session();
    PgResult counted = connection.execBinaryOnce(sql, bound, readFailure());
    return PQntuples(counted.handle()) == 1 &&
           PgResult::fromBinary(PQgetvalue(counted.handle(), 0, 0), PQgetlength(counted.handle(), 0, 0),
                                PQftype(counted.handle(), 0))
                   .toLongLong() < many;
}

std::optional<storage::Row> PgRowReader::firstWithPrefix(const QString &column, const QString &prefix)
{
    if (prefix.isEmpty()) {
        QList<storage::Row> rows = first(1);
        return rows.isEmpty() ? std::nullopt : std::optional<storage::Row>(rows.first());
    }
    m_table.requiredColumn(column);
    const QString pattern = likeEscaped(prefix);
    const QString collation = m_table.foldingCollation();
    const QString quoted = m_table.quoted(column);
    // A text that starts with the prefix, letter case aside, starts with it folded too: that range
    // of the folded order's index holds every candidate, and a prefix nobody has reads nothing.
    const QString foldedPrefix = QStringLiteral("(%1 COLLATE \"C\")")
                                     .arg(pgfolding::foldedValue(QStringLiteral("?::text"), collation));
    const QString where =
        QStringLiteral("%1 >= %2 AND %1 < (%2 || chr(1114111)) AND "
                       "lower(%3 COLLATE %4) LIKE lower(?::text COLLATE %4) || '%' ESCAPE '\\'")
            .arg(pgfolding::orderFolded(quoted, collation), foldedPrefix, quoted, collation);
    const SearchScope searching(m_searching);
    QList<storage::Row> rows = read(where, {prefix, prefix, pattern}, orderBy(0, false), 1);
    return rows.isEmpty() ? std::nullopt : std::optional<storage::Row>(rows.first());
}

} // namespace tivelmar
