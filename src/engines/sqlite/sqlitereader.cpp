#include "engines/sqlite/sqlitereader.h"
#include "storage/keysetterms.h"

#include "core/errors.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "engines/sqlite/sqlitetable.h"
#include "storage/textfold.h"

#include <QScopeGuard>
#include <cstring>
#include <sqlite3.h>
#include <string>

namespace tivelmar {

namespace {

// One UTF-8 sequence at p; a malformed sequence stands for U+FFFD.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char lead = *p++;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    for (; extra > 0 && p < end && (*p & 0xC0) == 0x80; --extra)
        code = (code << 6) | (*p++ & 0x3F);
    return extra == 0 ? code : 0xFFFD;
}

// tivelmar_starts(text, foldedPrefix): whether the text begins with the prefix, which comes
// case-folded already. Read in place as UTF-8 and folded one code point at a time as far as the
// prefix goes (ASCII byte by byte), so a search that reads every row costs about what LIKE does.
void startsWith(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto *text = sqlite3_value_text(arguments[0]);
    const auto *prefix = sqlite3_value_text(arguments[1]);
    if (!text || !prefix || sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const unsigned char *textEnd = text + sqlite3_value_bytes(arguments[0]);
    const unsigned char *prefixEnd = prefix + sqlite3_value_bytes(arguments[1]);
    while (prefix < prefixEnd) {
        if (text == textEnd) {
            sqlite3_result_int(context, 0);
            return;
        }
        if (*text < 0x80 && *prefix < 0x80) {
            const unsigned char folded = *text >= 'A' && *text <= 'Z' ? *text + ('a' - 'A') : *text;
            if (folded != *prefix++) {
                sqlite3_result_int(context, 0);
                return;
            }
            ++text;
            continue;
        }
        if (QChar::toCaseFolded(nextCodePoint(text, textEnd)) != nextCodePoint(prefix, prefixEnd)) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context, 1);
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The UTF-8 text folded as textfold::folded does, into out (ASCII byte by byte).
void foldUtf8(const unsigned char *text, int bytes, std::string &out)
{
    out.clear();
    const unsigned char *end = text + bytes;
    while (text < end) {
        if (*text < 0x80) {
            out += char(*text >= 'A' && *text <= 'Z' ? *text + ('a' - 'A') : *text);
            ++text;
            continue;
        }
        const char32_t folded = textfold::folded(nextCodePoint(text, end));
        if (folded != 0)
            appendUtf8(out, folded);
    }
}

// tivelmar_contains(text, foldedText): whether the text, folded (letter case and accents aside),
// holds the second argument, which comes folded already.
void contains(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto *text = sqlite3_value_text(arguments[0]);
    const int textBytes = sqlite3_value_bytes(arguments[0]);
    const auto *needle = reinterpret_cast<const char *>(sqlite3_value_text(arguments[1]));
    const int needleBytes = sqlite3_value_bytes(arguments[1]);
    thread_local std::string folded;
    foldUtf8(text, textBytes, folded);
    const bool found = needleBytes == 0 || (folded.size() >= size_t(needleBytes) &&
                                            memmem(folded.data(), folded.size(), needle, needleBytes));
    sqlite3_result_int(context, found ? 1 : 0);
}

// tivelmar_fold(text): the text folded, for an alphabetical order; NULL stays NULL.
void fold(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    std::string folded;
    foldUtf8(sqlite3_value_text(arguments[0]), sqlite3_value_bytes(arguments[0]), folded);
    sqlite3_result_text(context, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

// tivelmar_month(text): 1 to 12 for a month's name, 13 for any other text, NULL for a blank.
void month(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int number = textfold::monthNumber(QString::fromUtf8(text, sqlite3_value_bytes(arguments[0])));
    sqlite3_result_int(context, number == 0 ? 13 : number);
}

} // namespace

namespace sqlitereader {
void registerFunctions(SqliteConnection &connection)
{
    sqlite3 *handle = connection.handle();
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(handle, "tivelmar_starts", 2, flags, nullptr, startsWith, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "tivelmar_contains", 2, flags, nullptr, contains, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "tivelmar_fold", 1, flags, nullptr, fold, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "tivelmar_month", 1, flags, nullptr, month, nullptr, nullptr, nullptr);
}
} // namespace sqlitereader

SqliteReader::SqliteReader(SqliteTable &table, storage::ReadSpec spec, SqliteConnection *copy)
    : m_table(table)
    , m_connection(copy ? *copy : table.connection())
    , m_spec(std::move(spec))
    , m_key(table.keyColumn())
{
    bool computed = false;
    for (qsizetype i = 0; i < m_spec.orderColumns.size(); ++i) {
        const QString quoted = m_table.quoted(m_spec.orderColumns.at(i));
        switch (m_spec.orderCollations.value(i, storage::Collation::Stored)) {
        case storage::Collation::Stored:
            m_quotedOrder.append(quoted);
            break;
        case storage::Collation::Folded:
            m_quotedOrder.append(QStringLiteral("tivelmar_fold(%1)").arg(quoted));
            computed = true;
            break;
        case storage::Collation::Month:
            m_quotedOrder.append(QStringLiteral("tivelmar_month(%1)").arg(quoted));
            computed = true;
            break;
        }
    }
    m_from = m_table.quotedTable();
    if (computed) {
        // A computed order has no index in the file, so the reader keeps one of its own: a
        // temporary table of the connection (never in the file) with each record's key and order
        // values, indexed in the order and made again when the table changed. Each step then seeks
        // in that index instead of computing the order of every record again.
        m_sortName = QStringLiteral("tivelmar_order_%1").arg(quintptr(this), 0, 16);
        m_sortTable = m_table.quoted(m_sortName);
        QStringList terms{m_key + QStringLiteral(" AS tivelmar_sorted_key")};
        for (qsizetype i = 0; i < m_quotedOrder.size(); ++i) {
            terms.append(m_quotedOrder.at(i) + QStringLiteral(" AS tivelmar_order_%1").arg(i));
            m_quotedOrder[i] = QStringLiteral("tivelmar_order_%1").arg(i);
        }
        m_sortSelect = terms.join(QStringLiteral(", "));
        m_key = m_table.quotedTable() + u'.' + m_key;
        m_from += QStringLiteral(" JOIN temp.%1 ON %1.tivelmar_sorted_key = %2").arg(m_sortTable, m_key);
    }
    QStringList select{m_key};
    select += m_quotedOrder;
    for (const QString &column : std::as_const(m_spec.columns))
        select.append(m_table.quoted(column));
    m_selectList = select.join(QStringLiteral(", "));
    // A condition that does not fit the file fails here, not at the first move.
    if (!m_spec.condition.isEmpty())
        read(QStringLiteral("0"), {}, m_key, 1);
}

SqliteReader::~SqliteReader()
{
    m_statements.clear();
    if (!m_sortTable.isEmpty())
        m_connection.execQuietly(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_sortTable));
}

void SqliteReader::keepSorted()
{
    // A copy of the file (a snapshot) never changes: its order is made once.
    const quint64 token = &m_connection == &m_table.connection() ? m_table.changeToken() : 0;
    if (m_sortedAt && *m_sortedAt == token)
        return;
    const QString orderColumns = QStringList(m_quotedOrder).join(QStringLiteral(", "));
    const QString sql = QStringLiteral("DROP TABLE IF EXISTS temp.%1; "
                                       "CREATE TEMP TABLE %1 AS SELECT %2 FROM %3; "
                                       "CREATE INDEX temp.%4 ON %1 (%5, tivelmar_sorted_key)")
                            .arg(m_sortTable, m_sortSelect, m_table.quotedTable(),
                                 m_table.quoted(m_sortName + QStringLiteral("_index")), orderColumns);
    m_sortedAt.reset();
    m_connection.exec(sql, QStringLiteral("Cannot order the table file %1").arg(m_table.location()));
    // Made inside a write transaction, the table would go again with a rollback: made anew next time.
    if (!m_connection.inTransaction())
        m_sortedAt = token;
}

QString SqliteReader::orderBy(int from, bool descending) const
{
    // Blanks first ascending, last descending, said out loud so that the order does not rest on
    // an engine's default.
    const QString direction =
        descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
    QStringList terms;
    for (int i = from; i < m_quotedOrder.size(); ++i)
        terms.append(m_quotedOrder.at(i) + direction);
    terms.append(m_key + (descending ? QStringLiteral(" DESC") : QString()));
    return terms.join(QStringLiteral(", "));
}

// The rows after a position are the concatenation of segments: same order values up to the last
// one and a later key, then same up to the one before and a later value there, and so on. Each
// segment is a plain range an index serves, where one compound OR condition would not be.
QList<storage::Row> SqliteReader::after(const storage::Row &from, int count)
{
    return run(afterSegments(from), count);
}

QList<SqliteReader::Segment> SqliteReader::afterSegments(const storage::Row &from) const
{
    QList<Segment> segments;
    const int k = int(m_quotedOrder.size());
    for (int j = k; j >= 0; --j) {
        QVariantList values;
        QString where = storage::keyset::equalPrefix(m_quotedOrder, from, j, values);
        QString range;
        if (j == k) {
            range = m_key + QStringLiteral(" > ?");
            values.append(from.key);
        } else if (from.orderValues.at(j).isNull()) {
            range = m_quotedOrder.at(j) + QStringLiteral(" IS NOT NULL");
        } else {
            range = m_quotedOrder.at(j) + QStringLiteral(" > ?");
            values.append(from.orderValues.at(j));
        }
        where = where.isEmpty() ? range : where + QStringLiteral(" AND ") + range;
        segments.append({where, values, false, j});
    }
    return segments;
}

QList<storage::Row> SqliteReader::before(const storage::Row &from, int count)
{
    return run(beforeSegments(from), count);
}

QList<SqliteReader::Segment> SqliteReader::beforeSegments(const storage::Row &from) const
{
    QList<Segment> segments;
    const int k = int(m_quotedOrder.size());
    for (int j = k; j >= 0; --j) {
        QVariantList values;
        const QString prefix = storage::keyset::equalPrefix(m_quotedOrder, from, j, values);
        const auto joined = [&prefix](const QString &range) {
            return prefix.isEmpty() ? range : prefix + QStringLiteral(" AND ") + range;
        };
        if (j == k) {
            values.append(from.key);
            segments.append({joined(m_key + QStringLiteral(" < ?")), values, true, k});
        } else if (!from.orderValues.at(j).isNull()) {
            // Blank values sort before every other value: first the smaller values, then the blanks.
            QVariantList smaller = values;
            smaller.append(from.orderValues.at(j));
            segments.append({joined(m_quotedOrder.at(j) + QStringLiteral(" < ?")), smaller, true, j});
            segments.append({joined(m_quotedOrder.at(j) + QStringLiteral(" IS NULL")), values, true, j});
        }
    }
    return segments;
}

qint64 SqliteReader::count()
{
    return countWhere({}, {});
}

qint64 SqliteReader::countBefore(const storage::Row &from)
{
    qint64 before = 0;
    for (const Segment &segment : beforeSegments(from))
        before += countWhere(segment.where, segment.values);
    return before;
}

std::optional<storage::Row> SqliteReader::at(qint64 place)
{
    if (place < 0)
        return std::nullopt;
    const QList<storage::Row> rows = read({}, {}, orderBy(0, false), 1, true, place);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<storage::Row> SqliteReader::run(const QList<Segment> &segments, int count)
{
    QList<storage::Row> rows;
    for (const Segment &segment : segments) {
        if (rows.size() >= count)
            break;
        rows += read(segment.where, segment.values, orderBy(segment.orderFrom, segment.descending),
                     count - int(rows.size()));
    }
    return rows;
}

QList<storage::Row> SqliteReader::first(int count)
{
    return read({}, {}, orderBy(0, false), count);
}

QList<storage::Row> SqliteReader::last(int count)
{
    return read({}, {}, orderBy(0, true), count);
}

std::optional<storage::Row> SqliteReader::byKey(qint64 key, bool matchCondition)
{
    const QList<storage::Row> rows = read(m_key + QStringLiteral(" = ?"), {key}, m_key, 1, matchCondition);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

std::optional<storage::Row> SqliteReader::firstWithPrefix(const QString &column, const QString &prefix)
{
    const QList<storage::Row> rows =
        prefix.isEmpty() ? first(1)
                         : read(QStringLiteral("tivelmar_starts(%1, ?)").arg(m_table.quoted(column)),
                                {prefix.toCaseFolded()}, orderBy(0, false), 1);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

std::optional<storage::Row> SqliteReader::findNext(const std::optional<storage::Row> &from,
                                                   const storage::FindSpec &find)
{
    // The text comes folded, so that the function folds only the stored side.
    QString match = QStringLiteral("tivelmar_contains(%1, ?)").arg(m_table.quoted(find.textColumn));
    QVariantList matchValues{textfold::folded(find.text)};
    if (find.number && !find.numberColumn.isEmpty()) {
        match = QStringLiteral("(%1 OR %2 = ?)").arg(match, m_table.quoted(find.numberColumn));
        matchValues.append(*find.number);
    }
    QList<Segment> segments;
    if (from)
        segments = afterSegments(*from);
    // Past the last row the find goes on from the first.
    segments.append({QString(), {}, false, 0});
    for (Segment &segment : segments) {
        segment.where = segment.where.isEmpty() ? match : match + QStringLiteral(" AND ") + segment.where;
        segment.values = matchValues + segment.values;
    }
    const QList<storage::Row> rows = run(segments, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

SqliteStatement &SqliteReader::prepared(const QString &sql)
{
    std::unique_ptr<SqliteStatement> &statement = m_statements[sql];
    if (!statement) {
        try {
            statement = std::make_unique<SqliteStatement>(m_connection, sql, true);
        } catch (...) {
            m_statements.erase(sql);
            throw;
        }
    }
    return *statement;
}

QString SqliteReader::whereClause(const QString &where, bool conditioned) const
{
    QStringList conditions;
    if (conditioned)
        conditions.append(u'(' + m_spec.condition.sql + u')');
    if (!where.isEmpty())
        conditions.append(where);
    return conditions.isEmpty() ? QString()
                                : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

int SqliteReader::bindAll(SqliteStatement &statement, const QVariantList &values, bool conditioned)
{
    int position = 1;
    if (conditioned)
        for (const QVariant &value : std::as_const(m_spec.condition.values))
            statement.bind(position++, value);
    for (const QVariant &value : values)
        statement.bind(position++, value);
    return position;
}

qint64 SqliteReader::countWhere(const QString &where, const QVariantList &values)
{
    if (!m_sortTable.isEmpty())
        keepSorted();
    const bool conditioned = !m_spec.condition.isEmpty();
    SqliteStatement &statement =
        prepared(QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_from) + whereClause(where, conditioned));
    // Reset however the read ends: that ends its read transaction, so that writers are not held up.
    const auto done = qScopeGuard([&] { statement.reset(); });
    bindAll(statement, values, conditioned);
    return statement.step() ? statement.number(0) : 0;
}

QList<storage::Row> SqliteReader::read(const QString &where, const QVariantList &values,
                                       const QString &orderBy, int count, bool withCondition, qint64 offset)
{
    if (!m_sortTable.isEmpty())
        keepSorted();
    const bool conditioned = withCondition && !m_spec.condition.isEmpty();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_selectList, m_from) +
                  whereClause(where, conditioned) + QStringLiteral(" ORDER BY ") + orderBy +
                  QStringLiteral(" LIMIT ?");
    if (offset > 0)
        sql += QStringLiteral(" OFFSET ?");

    SqliteStatement &statement = prepared(sql);
    const auto done = qScopeGuard([&] { statement.reset(); });
    const int position = bindAll(statement, values, conditioned);
    statement.bind(position, count);
    if (offset > 0)
        statement.bind(position + 1, offset);

    QList<storage::Row> rows;
    rows.reserve(count);
    const int keyCount = int(m_quotedOrder.size());
    const int columnCount = int(m_spec.columns.size());
    while (statement.step()) {
        storage::Row row;
        row.key = statement.number(0);
        row.orderValues.reserve(keyCount);
        for (int i = 0; i < keyCount; ++i)
            row.orderValues.append(statement.storedValue(1 + i));
        row.values.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            row.values.append(statement.storedValue(1 + keyCount + i));
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace tivelmar
