/*
 * Runs SQL on a table file and turns exceptions into a false result with a stored message. exec(),
 * scalar() and rows() all go through run(), which prepares one statement, binds the values and
 * hands each row to a callback. If opening fails there is no connection, and run() returns before
 * it touches the message the constructor stored.
 */
#include "sideconnection.h"

#include "core/errors.h"
#include "engines/sqlite/sqlitestatement.h"

namespace tivelmar::test {

SideConnection::SideConnection(const QString &path, SqliteConnection::Mode mode, int busyTimeoutMs)
{
    try {
        m_connection = std::make_unique<SqliteConnection>(path, mode, busyTimeoutMs);
    } catch (const Exception &error) {
        m_lastError = error.message();
    }
}

SideConnection::~SideConnection() = default;

bool SideConnection::run(const QString &sql, const QVariantList &values,
                         const std::function<void(const SqliteStatement &)> &row)
{
    if (!m_connection)
        return false;
    try {
        SqliteStatement statement(*m_connection, sql);
        statement.bind(values);
        while (statement.step())
            row(statement);
        m_lastError.clear();
        return true;
    } catch (const Exception &error) {
        m_lastError = error.message();
        return false;
    }
}

QList<QVariantMap> SideConnection::rows(const QString &sql, const QVariantList &values)
{
    QList<QVariantMap> found;
    run(sql, values, [&](const SqliteStatement &statement) {
        QVariantMap row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row.insert(statement.columnName(i), statement.value(i));
        found.append(row);
    });
    // Rows read before an error stay in the list, so only lastError() tells a partial result from
    // a whole one.
    return found;
}

bool SideConnection::exec(const QString &sql, const QVariantList &values)
{
    return run(sql, values, [](const SqliteStatement &) {});
}

QVariant SideConnection::scalar(const QString &sql, const QVariantList &values)
{
    QVariant first;
    bool read = false;
    run(sql, values, [&](const SqliteStatement &statement) {
        // exchange() gives false for the first row only; later rows are stepped through but not
        // read.
        if (!std::exchange(read, true))
            first = statement.value(0);
    });
    return first;
}

} // namespace tivelmar::test
