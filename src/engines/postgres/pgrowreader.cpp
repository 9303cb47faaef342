#include "engines/postgres/pgrowreader.h"

#include "core/errors.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgtable.h"
#include "storage/filecolumn.h"
#include "storage/textfold.h"

#include <libpq-fe.h>
#include <vector>

namespace tivelmar {

PgRowReader::PgRowReader(PgTable &table, storage::ReadSpec readSpec, std::unique_ptr<PgConnection> own)
    : KeysetReader(table, std::move(readSpec))
    , m_table(table)
    , m_own(std::move(own))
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
    Names names{quoteIdentifier(PgTable::keyColumn()), {}, {}, m_table.quotedTable()};
    QStringList select{names.key};
    for (qsizetype i = 0; i < spec().orderColumns.size(); ++i) {
        const QString &column = spec().orderColumns.at(i);
        const QString quoted = m_table.quoted(column);
        switch (spec().orderCollations.value(i, storage::Collation::Stored)) {
        case storage::Collation::Stored:
            names.order.append(quoted);
            select.append(selected(column));
            break;
        // The same expressions as the server's indexes of these orders (pgfolding), so that they serve.
        case storage::Collation::Folded:
            names.order.append(pgfolding::orderFolded(quoted, m_table.foldingCollation()));
            select.append(names.order.last());
            break;
        case storage::Collation::Month:
            names.order.append(pgfolding::month(quoted, m_table.foldingCollation()));
            select.append(names.order.last());
            break;
        }
    }
    for (const QString &column : std::as_const(spec().columns))
        select.append(selected(column));
    names.selectList = select.join(QStringLiteral(", "));
    // A stream goes on by its own place, not by the order's values: it need not compute them for
    // each row (the folded name is the costly part of a row).
    QStringList streamSelect = select;
    for (qsizetype i = 1; i <= names.order.size(); ++i)
        streamSelect[i] = QStringLiteral("NULL::text");
    m_streamSelectList = streamSelect.join(QStringLiteral(", "));
    setNames(std::move(names));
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

PgConnection &PgRowReader::connection() const
{
    // A snapshot reader reads on its own session.
    return m_own ? *m_own : m_table.engine().session();
}

QString PgRowReader::keyOrder() const
{
    // "+ 0": the same order, which the key's index cannot give (see searchStarts).
    return m_unorderedKey ? names().key + QStringLiteral(" + 0") : names().key;
}

const QString &PgRowReader::readFailure()
{
    // Made once: a walk reads often, and the table's place does not change under a reader.
    if (m_readFailure.isEmpty())
        m_readFailure = QStringLiteral("Cannot read %1").arg(m_table.location());
    return m_readFailure;
}

qint64 PgRowReader::selectNumber(const Sql &select)
{
    PgResult counted = connection().exec(select.text, select.values, readFailure());
    return counted.next() ? counted.value(0).toLongLong() : 0;
}

QList<storage::Row> PgRowReader::selectRows(const Sql &select, int limit)
{
    Q_UNUSED(limit) // the result says how many rows came
    // Prepared once per session: a walk repeats the same few statements with other values. A
    // search is planned for its own text each time: a plan made for any text (a prepared
    // statement's, after a few runs) reads a whole large table for a text nobody has.
    if (m_searching)
        return rowsOf(connection().execBinaryOnce(select.text, select.values, readFailure()));
    return rowsOf(connection().execBinary(select.text, select.values, readFailure()));
}

QList<storage::Row> PgRowReader::rowsOf(PgResult result, bool orderValues) const
{
    const int orderCount = int(names().order.size());
    const int valueCount = int(spec().columns.size());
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
                            .arg(QLatin1StringView(streamCursor), m_streamSelectList, names().from) +
                        whereClause({}, true, bound) + QStringLiteral(" ORDER BY ") + orderBy(0, false);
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
    if (names().order.isEmpty() || from.orderValues.size() == names().order.size() || !m_stream.open)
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

QList<storage::Row> PgRowReader::first(int count)
{
    // A snapshot is read from its start to its end (a report, a backup): one ordered stream in its
    // transaction, never a query per page.
    if (m_own)
        return streamFirst(count);
    return KeysetReader::first(count);
}

QList<storage::Row> PgRowReader::after(const storage::Row &from, int count)
{
    if (m_own && streamGoesOnFrom(from))
        return streamNext(count);
    return readingAhead(withOrderValues(from), true, count);
}

QList<storage::Row> PgRowReader::before(const storage::Row &from, int count)
{
    return readingAhead(withOrderValues(from), false, count);
}

QList<storage::Row> PgRowReader::readingAhead(const storage::Row &from, bool forward, int count)
{
    if (std::optional<QList<storage::Row>> ahead = fromReadAhead(from, forward, count))
        return *ahead;
    // A walk that goes on where the last read ended reads twice as far ahead as before.
    const bool goingOn = m_ahead.forward == forward && m_ahead.afterKey == from.key && m_ahead.span > 0;
    const int span = goingOn ? qMin(readAheadLimit, m_ahead.span * 2) : count;
    QList<storage::Row> rows = forward ? KeysetReader::after(from, qMax(span, count))
                                       : KeysetReader::before(from, qMax(span, count));
    keepReadAhead(from, forward, rows, count);
    m_ahead.span = qMax(span, count);
    rows.resize(qMin<qsizetype>(rows.size(), count));
    return rows;
}

namespace {

// The text for LIKE with its own wildcards taken as they are.
QString likeEscaped(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
}

} // namespace

PgRowReader::Sql PgRowReader::holdsText(const QString &column, const QString &foldedText) const
{
    // LIKE on the folded text is what the server's trigram index on it answers.
    return {QStringLiteral("%1 LIKE ? ESCAPE '\\'")
                .arg(pgfolding::folded(m_table.quoted(column), m_table.foldingCollation())),
            {QString(u'%' + likeEscaped(foldedText) + u'%')}};
}

void PgRowReader::searchStarts(Search kind, const Sql &match)
{
    m_searching = true;
    // The server cannot tell how many rows a text matches: left to itself it walks the order's
    // index up to the first match, which for a text few rows hold reads most of a large table.
    // A bounded count of the matches says which way is short: few, and the reads are not let
    // walk the key's index (the trigram index finds the few, then they are sorted).
    if (kind == Search::Find)
        m_unorderedKey = fewRowsMatch(match);
}

void PgRowReader::searchEnds()
{
    m_searching = false;
    m_unorderedKey = false;
}

bool PgRowReader::fewRowsMatch(const Sql &match)
{
    constexpr int many = 1000;
    QVariantList bound;
    const QString sql = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1%2 LIMIT %3) AS matching")
                            .arg(names().from, whereClause(match, true, bound))
                            .arg(many);
    PgResult counted = connection().execBinaryOnce(sql, bound, readFailure());
    return PQntuples(counted.handle()) == 1 &&
           PgResult::fromBinary(PQgetvalue(counted.handle(), 0, 0), PQgetlength(counted.handle(), 0, 0),
                                PQftype(counted.handle(), 0))
                   .toLongLong() < many;
}

PgRowReader::Sql PgRowReader::startsWith(const QString &column, const QString &prefix) const
{
    const QString collation = m_table.foldingCollation();
    const QString quoted = m_table.quoted(column);
    // A text that starts with the prefix, letter case aside, starts with it folded too: that range
    // of the folded order's index holds every candidate, and a prefix nobody has reads nothing.
    const QString foldedPrefix = QStringLiteral("(%1 COLLATE \"C\")")
                                     .arg(pgfolding::foldedValue(QStringLiteral("?::text"), collation));
    return {QStringLiteral("%1 >= %2 AND %1 < (%2 || chr(1114111)) AND "
                           "lower(%3 COLLATE %4) LIKE lower(?::text COLLATE %4) || '%' ESCAPE '\\'")
                .arg(pgfolding::orderFolded(quoted, collation), foldedPrefix, quoted, collation),
            {prefix, prefix, likeEscaped(prefix)}};
}

} // namespace tivelmar
