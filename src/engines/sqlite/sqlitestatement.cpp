/*
 * Wraps one prepared SQLite statement, compiled by the constructor and finalized by the
 * destructor. A run binds values, steps through the rows and reads columns of the current row, so
 * reads belong after a step that returned true. SQLite refuses new values while a run is under
 * way, so reset comes before the next bind. Bound positions count from 1, columns from 0. Error
 * codes from preparing, binding and stepping all go through fail, which words the message and
 * leaves the raising to the connection.
 */
#include "engines/sqlite/sqlitestatement.h"

#include "engines/sqlite/sqliteconnection.h"

#include <QDateTime>
#include <sqlite3.h>

namespace tivelmar {

namespace {

// The length is in bytes, so "abc" passes 6. SQLITE_TRANSIENT makes SQLite take its own copy,
// which lets callers pass temporary strings.
int bindText(sqlite3_stmt *statement, int position, const QString &text)
{
    return sqlite3_bind_text16(statement, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                               SQLITE_TRANSIENT);
}

} // namespace

SqliteStatement::SqliteStatement(SqliteConnection &connection, const QString &sql, bool persistent)
    : m_connection(connection)
{
    const QByteArray utf8 = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept and reused for long. With
    // no tail pointer given, SQL after the first statement is ignored.
    const int rc = sqlite3_prepare_v3(connection.handle(), utf8.constData(), int(utf8.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// Must not return: step has no value to give after calling it.
void SqliteStatement::fail(int code) const
{
    if (!m_doing.isEmpty())
        m_connection.fail(m_doing, code);
    // A statement that failed to prepare is null, so even a bad INSERT is reported as a failed
    // read.
    const bool writes = m_statement && !sqlite3_stmt_readonly(m_statement);
    m_connection.fail((writes ? QStringLiteral("Cannot write to ") : QStringLiteral("Cannot read ")) +
                          m_connection.described(),
                      code);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void SqliteStatement::reset()
{
    // The result is ignored because it only repeats the error of the last step. Clearing the
    // bindings afterwards makes a value left out of the next run NULL instead of the old one.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void SqliteStatement::bind(int position, const QVariant &value, Bytes bytes)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_statement, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_statement, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_statement, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray &data = *static_cast<const QByteArray *>(value.constData());
            // SQLite never treats a blob and a text as equal, even with the same bytes, so the
            // caller chooses which one is meant.
            rc = bytes == Bytes::Blob ? sqlite3_bind_blob(m_statement, position, data.constData(),
                                                          int(data.size()), SQLITE_TRANSIENT)
                                      : sqlite3_bind_text(m_statement, position, data.constData(),
                                                          int(data.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            // A local time becomes text like 2024-03-05T14:07:09.250, whose alphabetical order is
            // also its order in time.
            rc = bindText(m_statement, position, value.toDateTime().toString(Qt::ISODateWithMs));
            break;
        case QMetaType::QTime:
            rc = bindText(m_statement, position, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
            break;
        case QMetaType::QString:
            rc = bindText(m_statement, position, *static_cast<const QString *>(value.constData()));
            break;
        default:
            // A QDate ends up here and is written as 2024-03-05.
            rc = bindText(m_statement, position, value.toString());
            break;
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bind(const QVariantList &values, Bytes bytes)
{
    // The first value goes to position 1. A list longer than the placeholders fails with SQLite's
    // range error.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i), bytes);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

// Ask before reading the column in another form: after a conversion SQLite leaves the reported
// type undefined.
int SqliteStatement::type(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

SqliteStatement::Storage SqliteStatement::storage(int column) const
{
    switch (type(column)) {
    case SQLITE_INTEGER:
        return Storage::Integer;
    case SQLITE_FLOAT:
        return Storage::Real;
    case SQLITE_TEXT:
        return Storage::Text;
    case SQLITE_BLOB:
        return Storage::Blob;
    default:
        return Storage::Null;
    }
}

bool SqliteStatement::isNull(int column) const
{
    return type(column) == SQLITE_NULL;
}

bool SqliteStatement::isBlob(int column) const
{
    return type(column) == SQLITE_BLOB;
}

QString SqliteStatement::text(int column) const
{
    const QByteArrayView utf8 = view(column);
    // NULL gives a null QString, while an empty text gives one that is empty but not null.
    return utf8.data() ? QString::fromUtf8(utf8) : QString();
}

qint64 SqliteStatement::number(int column) const
{
    // SQLite converts here: NULL reads as 0 and the text "12abc" as 12.
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QVariant SqliteStatement::value(int column) const
{
    switch (type(column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qint64(number(column));
    case SQLITE_FLOAT:
        return real(column);
    case SQLITE_BLOB:
        return bytes(column);
    default:
        return text(column);
    }
}

QVariant SqliteStatement::storedValue(int column) const
{
    if (type(column) == SQLITE_TEXT) {
        // Read as stored (UTF-8) and converted once, by Qt, rather than first by SQLite.
        const QByteArrayView utf8 = view(column);
        // Malformed text is handed over as its raw bytes, since decoding would replace the bad
        // ones with U+FFFD and lose them.
        if (!utf8.isValidUtf8())
            return utf8.toByteArray();
        return QString::fromUtf8(utf8);
    }
    return value(column);
}

// The view points into SQLite's own memory and holds only until the next step, reset or conversion
// of that column; text and bytes copy out of it.
QByteArrayView SqliteStatement::view(int column) const
{
    // The pointer is asked for before the size, as SQLite says: asking converts the value first.
    const void *data = isBlob(column) ? sqlite3_column_blob(m_statement, column)
                                      : static_cast<const void *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(static_cast<const char *>(data),
                          data ? sqlite3_column_bytes(m_statement, column) : 0);
}

QByteArray SqliteStatement::bytes(int column) const
{
    const QByteArrayView data = view(column);
    return data.data() ? data.toByteArray() : QByteArray();
}

} // namespace tivelmar
