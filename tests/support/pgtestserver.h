#pragma once

#include "storage/serverconnection.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace tivelmar {
class PgConnection;
}

namespace tivelmar::test {

/// A fresh database for one test on the throwaway PostgreSQL cluster that the test command starts
/// (TIVELMAR_TEST_PG, a libpq connection string of its superuser). Made on the way in, with the
/// program's three tables unless told otherwise, and dropped on the way out with the roles the
/// test made. Without TIVELMAR_TEST_PG it is not available and the test skips
/// (TIVELMAR_REQUIRE_SERVER).
class PgTestServer {
public:
    explicit PgTestServer(bool withTables = true);
    ~PgTestServer();
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    bool isAvailable() const { return m_available; }
    /// Why not, for QSKIP.
    QString unavailableReason() const { return m_reason; }

    /// The fresh database, as the superuser.
    const ServerConnection &connection() const { return m_connection; }
    QString connectionString() const { return m_connection.connectionString(); }

    /// Runs a statement on the fresh database as the superuser; fails the test (returns false) on
    /// error. A session that the server ended (a restart in the test) connects again.
    bool exec(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    /// Every row a query gives, column name -> value.
    QList<QVariantMap> rows(const QString &sql, const QVariantList &values = {});
    QString lastError() const { return m_lastError; }

    /// A role that logs in with a password (kept in a pass file of the test, which PGPASSFILE names
    /// while the fixture lives); with writeRights it may change the three tables, else only read
    /// them. Returns its connection (no password in it).
    ServerConnection addRole(const QString &name, const QString &password, bool writeRights);

private:
    void onLiveSession(const std::function<void()> &statement);

    bool m_available = false;
    QString m_reason;
    ServerConnection m_admin;
    ServerConnection m_connection;
    std::unique_ptr<PgConnection> m_session;
    QStringList m_roles;
    QTemporaryDir m_passDir;
    QString m_passLines;
    QString m_lastError;
    QByteArray m_previousPassFile;
    bool m_hadPassFile = false;
};

} // namespace tivelmar::test

#define TIVELMAR_REQUIRE_SERVER(server)                                                                      \
    do {                                                                                                     \
        if (!(server).isAvailable())                                                                         \
            QSKIP(qPrintable((server).unavailableReason()));                                                 \
    } while (false)
