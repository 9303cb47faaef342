/*
 * Carries values between Qt types and one prepared SQLite statement. The constructor compiles the
 * SQL, bind fills its parameters, and each step moves to a row whose columns the readers then
 * fetch. To run it again with other values, call reset before bind, as SQLite refuses to bind a
 * statement that is still on a row. Errors are reported through the connection, which holds
 * SQLite's message.
 */
#include "backup/sqlitestatement.h"

#include "backup/backuperror.h"
#include "backup/sqliteconnection.h"

#include <sqlite3.h>

namespace tivelmar {

SqliteStatement::SqliteStatement(const SqliteConnection &connection, const QString &sql)
    : m_connection(connection)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK)
        connection.fail(QStringLiteral("Cannot read"), rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // An interrupt without a stop request is reported as an ordinary failure.
    if (rc == SQLITE_INTERRUPT && m_connection.stopped())
        throw EBackupStopped();
    m_connection.fail(QStringLiteral("Cannot read"), rc);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps the old bindings; clearing them makes a parameter left out of the next
    // bind NULL rather than the previous record's value.
    sqlite3_clear_bindings(m_statement);
}

void SqliteStatement::bind(const QVariantList &values)
{
    // Parameters count from 1 and the list from 0, so values.at(0) goes to ?1. Result columns
    // count from 0.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_statement, i + 1);
        } else {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                // Text in UTF-8 already, as toString would read it: bound without a round through UTF-16.
                const QByteArray &utf8 = *static_cast<const QByteArray *>(value.constData());
                rc = sqlite3_bind_text(m_statement, i + 1, utf8.constData(), int(utf8.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray utf8 = value.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 is gone
                // before the statement is stepped.
                rc = sqlite3_bind_text(m_statement, i + 1, utf8.constData(), int(utf8.size()),
                                       SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            m_connection.fail(QStringLiteral("Cannot write"), rc);
    }
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its length, so the byte count is that of the UTF-8 form. NULL
    // gives a null pointer and so a null string.
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return chars ? QString::fromUtf8(chars, sqlite3_column_bytes(m_statement, column)) : QString();
}

qint64 SqliteStatement::number(int column) const
{
    // SQLite converts what is not an integer: NULL reads as 0, 3.9 as 3.
    return sqlite3_column_int64(m_statement, column);
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    // Binary data lands here too and is decoded as UTF-8; isBlob tells it apart from text, and
    // should be asked before a reader converts the column.
    default:
        return text(column);
    }
}

bool SqliteStatement::isBlob(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_BLOB;
}

QByteArray SqliteStatement::bytes(int column) const
{
    const void *data = isBlob(column) ? sqlite3_column_blob(m_statement, column)
                                      : static_cast<const void *>(sqlite3_column_text(m_statement, column));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come out
    // as an empty array.
    return data ? QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_statement, column))
                : QByteArray();
}

} // namespace tivelmar
