#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "engines/sqlite/sqliteconnection.h"

namespace tivelmar {
class SqliteStatement;
}

namespace tivelmar::test {

/// A connection of its own to a table file, standing in for another program: a second SQLite
/// connection to the file (the program's own connection type), whose locks SQLite keeps apart
/// from the engine's connection, as it does between processes. Makes the file when it is missing,
/// unless it opens it to be read only.
class SideConnection {
public:
    /// busyTimeoutMs: how long its statements wait for a lock the program holds.
    explicit SideConnection(const QString &path, SqliteConnection::Mode mode = SqliteConnection::Mode::Create,
                            int busyTimeoutMs = 5000);
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    /// Runs one statement with values bound; false on error, which lastError() then tells.
    bool exec(const QString &sql, const QVariantList &values = {});
    QString lastError() const { return m_lastError; }
    /// The first column of the first row of a query, as stored (null when no row or on error).
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    /// Every row of a query, each value as stored, by its column's name.
    QList<QVariantMap> rows(const QString &sql, const QVariantList &values = {});

private:
    bool run(const QString &sql, const QVariantList &values,
             const std::function<void(const SqliteStatement &)> &row);

    std::unique_ptr<SqliteConnection> m_connection; // none when the file could not be opened
    QString m_lastError;
};

} // namespace tivelmar::test
