#pragma once

#include "data/serverconnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

class QSqlQuery;
struct pg_conn;

namespace tivelmar {

/// One session with a PostgreSQL server through Qt Sql's QPSQL driver, on a connection name of
/// its own; closed with the object. Errors are EDBEngineError in plain words (server not
/// reachable, login refused, no such database, connection lost), without a cursor name.
class PgConnection {
public:
    /// Does not connect yet; open() does. purpose names the connection in the server's list
    /// of sessions (application_name), e.g. "tivelmar" or "tivelmar-db".
    explicit PgConnection(ServerConnection server, QString purpose = QStringLiteral("tivelmar"));
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    /// Connects (waiting at most connect_timeout, 2 s unless the connection string says) and sets
    /// the session up: lock_timeout as given, UTF-8 text. Throws EDBEngineError saying what failed.
    void open(int lockTimeoutMs = 2000);
    /// Drops the session (the server releases its locks) and connects again.
    void reopen();
    void close();
    bool isOpen() const;

    QSqlDatabase database() const;
    const ServerConnection &server() const { return m_server; }
    /// The driver is QPSQL and loadable (libqt6sql6-psql).
    static bool driverAvailable();

    /// Runs one statement with values for its '?' marks; throws fail(doing, ...) when it fails.
    /// One round trip: the values are quoted by the driver's formatValue (as the driver quotes
    /// them into a prepared statement's EXECUTE), never pasted in as they are.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {}, const QString &doing = {});
    /// sql with each '?' outside quoted text and quoted names replaced by the next value, quoted
    /// by the driver.
    QString withValues(const QString &sql, const QVariantList &values) const;
    /// Whether the session is gone (libpq has lost the server).
    bool lost();
    /// Whether a statement failed with error because the session is gone: the server ended it
    /// (a shutdown or restart says so before it closes the socket) or libpq lost it.
    bool lostWith(const QSqlError &error);
    /// libpq's connection under the driver; nullptr when not connected.
    pg_conn *libpqHandle() const;

    /// A plain-words description of a failure on this server.
    QString describe(const QSqlError &error) const;
    /// Throws EDBEngineError "<doing>: <describe(error)>"; says the connection was lost when it was.
    [[noreturn]] void fail(const QString &doing, const QSqlError &error);

private:
    QString connectOnce(); // the refusal in plain words, empty when connected

    ServerConnection m_server;
    QString m_purpose;
    QString m_connectionName;
    int m_lockTimeoutMs = 2000;
};

} // namespace tivelmar
