#include "engines/sqlite/sqlitereader.h"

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

SqliteReader::SqliteReader(SqliteTable &table, storage::ReadSpec readSpec, SqliteConnection *copy)
    : KeysetReader(table, std::move(readSpec))
    , m_table(table)
    , m_connection(copy ? *copy : table.connection())
{
    Names names{table.keyColumn(), {}, {}, table.quotedTable()};
    bool computed = false;
    for (qsizetype i = 0; i < spec().orderColumns.size(); ++i) {
        const QString quoted = m_table.quoted(spec().orderColumns.at(i));
        switch (spec().orderCollations.value(i, storage::Collation::Stored)) {
        case storage::Collation::Stored:
            names.order.append(quoted);
            break;
        case storage::Collation::Folded:
            names.order.append(QStringLiteral("tivelmar_fold(%1)").arg(quoted));
            computed = true;
            break;
        case storage::Collation::Month:
            names.order.append(QStringLiteral("tivelmar_month(%1)").arg(quoted));
            computed = true;
            break;
        }
    }
    if (computed) {
        // A computed order has no index in the file, so the reader keeps one of its own: a
        // temporary table of the connection (never in the file) with each record's key and order
        // values, indexed in the order and made again when the table changed. Each step then seeks
        // in that index instead of computing the order of every record again.
        m_sortName = QStringLiteral("tivelmar_order_%1").arg(quintptr(this), 0, 16);
        m_sortTable = m_table.quoted(m_sortName);
        QStringList terms{names.key + QStringLiteral(" AS tivelmar_sorted_key")};
        for (qsizetype i = 0; i < names.order.size(); ++i) {
            terms.append(names.order.at(i) + QStringLiteral(" AS tivelmar_order_%1").arg(i));
            names.order[i] = QStringLiteral("tivelmar_order_%1").arg(i);
        }
        m_sortSelect = terms.join(QStringLiteral(", "));
        names.key = m_table.quotedTable() + u'.' + names.key;
        names.from +=
            QStringLiteral(" JOIN temp.%1 ON %1.tivelmar_sorted_key = %2").arg(m_sortTable, names.key);
    }
    QStringList select{names.key};
    select += names.order;
    for (const QString &column : std::as_const(spec().columns))
        select.append(m_table.quoted(column));
    names.selectList = select.join(QStringLiteral(", "));
    setNames(std::move(names));
    // A condition that does not fit the file fails here, not at the first move.
    if (!spec().condition.isEmpty())
        read({QStringLiteral("0"), {}}, {}, 1);
}

SqliteReader::~SqliteReader()
{
    m_statements.clear();
    if (!m_sortTable.isEmpty())
        m_connection.execQuietly(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_sortTable));
}

void SqliteReader::beforeStatement()
{
    if (m_sortTable.isEmpty())
        return;
    // A copy of the file (a snapshot) never changes: its order is made once.
    const quint64 token = &m_connection == &m_table.connection() ? m_table.changeToken() : 0;
    if (m_sortedAt && *m_sortedAt == token)
        return;
    const QString orderColumns = names().order.join(QStringLiteral(", "));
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

SqliteReader::Sql SqliteReader::holdsText(const QString &column, const QString &foldedText) const
{
    // The text comes folded, so that the function folds only the stored side.
    return {QStringLiteral("tivelmar_contains(%1, ?)").arg(m_table.quoted(column)), {foldedText}};
}

SqliteReader::Sql SqliteReader::startsWith(const QString &column, const QString &prefix) const
{
    return {QStringLiteral("tivelmar_starts(%1, ?)").arg(m_table.quoted(column)), {prefix.toCaseFolded()}};
}

SqliteStatement &SqliteReader::bound(const Sql &sql)
{
    std::unique_ptr<SqliteStatement> &statement = m_statements[sql.text];
    if (!statement) {
        try {
            statement = std::make_unique<SqliteStatement>(m_connection, sql.text, true);
        } catch (...) {
            m_statements.erase(sql.text);
            throw;
        }
    }
    int position = 1;
    for (const QVariant &value : sql.values)
        statement->bind(position++, value);
    return *statement;
}

qint64 SqliteReader::selectNumber(const Sql &select)
{
    SqliteStatement &statement = bound(select);
    // Reset however the read ends: that ends its read transaction, so that writers are not held up.
    const auto done = qScopeGuard([&] { statement.reset(); });
    return statement.step() ? statement.number(0) : 0;
}

QList<storage::Row> SqliteReader::selectRows(const Sql &select, int limit)
{
    SqliteStatement &statement = bound(select);
    const auto done = qScopeGuard([&] { statement.reset(); });
    QList<storage::Row> rows;
    rows.reserve(limit);
    const int keyCount = int(names().order.size());
    const int columnCount = int(spec().columns.size());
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
