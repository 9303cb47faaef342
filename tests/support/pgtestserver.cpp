/*
 * Gives a test a database of its own on a shared PostgreSQL server. The constructor creates it
 * over a separate superuser connection and then keeps one session on it; exec(), scalar() and
 * rows() send their statements over that session through onLiveSession(), which survives a server
 * restart. These three catch the program's errors and leave the message in m_lastError. The
 * destructor drops the database and the roles, then puts PGPASSFILE back as it was.
 */
#include "pgtestserver.h"

#include "core/errors.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgschema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace tivelmar::test {

namespace {

int nextDatabaseNumber()
{
    static int number = 0;
    return ++number;
}

// Runs one statement on the cluster's own database as the superuser.
void adminExec(const ServerConnection &admin, const QString &sql)
{
    PgConnection connection(admin, QStringLiteral("tivelmar-tests"));
    connection.open();
    connection.exec(sql);
}

} // namespace

PgTestServer::PgTestServer(bool withTables)
    : m_previousPassFile(qgetenv("PGPASSFILE"))
    , m_hadPassFile(qEnvironmentVariableIsSet("PGPASSFILE"))
{
    const QString given = qEnvironmentVariable("TIVELMAR_TEST_PG");
    if (given.isEmpty()) {
        m_reason = QStringLiteral(
            "no PostgreSQL test server (TIVELMAR_TEST_PG is not set; tools/test.sh starts one)");
        return;
    }
    m_admin = ServerConnection::parse(given);
    m_connection = m_admin;
    // The process id keeps test programs running at the same time apart, the number the fixtures
    // within one: the second fixture of process 4711 gets tivelmar_test_4711_2.
    m_connection.database = QStringLiteral("tivelmar_test_%1_%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(nextDatabaseNumber());
    // Process ids are used again, so an earlier run may have left this name behind. Dropping and
    // creating are sent separately because neither may run inside a transaction block.
    adminExec(m_admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_connection.database));
    adminExec(m_admin, QStringLiteral("CREATE DATABASE %1").arg(m_connection.database));
    m_session = std::make_unique<PgConnection>(m_connection, QStringLiteral("tivelmar-tests"));
    m_session->open();
    if (withTables)
        pgschema::createTables(*m_session);
    m_available = true;
}

PgTestServer::~PgTestServer()
{
    if (!m_available)
        return;
    m_session.reset();
    // An exception leaving a destructor would end the program, so a failed drop becomes a warning.
    try {
        // The database goes before the roles: PostgreSQL refuses to drop a role that still holds
        // rights on objects, and those rights go with the database.
        adminExec(m_admin,
                  QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_connection.database));
        for (const QString &role : std::as_const(m_roles))
            adminExec(m_admin, QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    } catch (const Exception &error) {
        qWarning("Cannot drop the test database: %s", qPrintable(error.message()));
    }
    // Reached after a failed drop too. An unset variable is unset again rather than left empty.
    if (m_hadPassFile)
        qputenv("PGPASSFILE", m_previousPassFile);
    else
        qunsetenv("PGPASSFILE");
}

bool PgTestServer::exec(const QString &sql, const QVariantList &values)
{
    try {
        onLiveSession([&] { m_session->execOnce(sql, values); });
        return true;
    } catch (const Exception &error) {
        m_lastError = error.message();
        return false;
    }
}

// No row and an error both give an invalid QVariant; m_lastError tells of the error, but a later
// success does not clear it.
QVariant PgTestServer::scalar(const QString &sql, const QVariantList &values)
{
    try {
        QVariant value;
        onLiveSession([&] {
            PgResult query = m_session->execOnce(sql, values);
            value = query.next() ? query.value(0) : QVariant();
        });
        return value;
    } catch (const Exception &error) {
        m_lastError = error.message();
        return {};
    }
}

QList<QVariantMap> PgTestServer::rows(const QString &sql, const QVariantList &values)
{
    QList<QVariantMap> result;
    try {
        onLiveSession([&] {
            // The statement may run twice, and a first run cut off midway could have left rows
            // here.
            result.clear();
            PgResult query = m_session->execOnce(sql, values);
            while (query.next()) {
                QVariantMap row;
                // Columns of the same name collapse into the last one, so a join needs aliases to
                // keep both.
                for (int i = 0; i < query.columnCount(); ++i)
                    row.insert(query.columnName(i), query.value(i));
                result.append(row);
            }
        });
    } catch (const Exception &error) {
        m_lastError = error.message();
        QTest::qFail(qPrintable(m_lastError), __FILE__, __LINE__);
    }
    return result;
}

void PgTestServer::onLiveSession(const std::function<void()> &statement)
{
    // A restart of the server in the test ends this session too: connect again and repeat once.
    if (!m_session->isOpen())
        m_session->open();
    try {
        statement();
    } catch (const Exception &) {
        // A session still open means that the statement itself failed, and repeating it would not
        // help. An error in the second run goes to the caller.
        if (m_session->isOpen())
            throw;
        m_session->open();
        statement();
    }
}

ServerConnection PgTestServer::addRole(const QString &name, const QString &password, bool writeRights)
{
    // Roles belong to the whole cluster, not to a database, so the database's name is added to
    // keep those of parallel tests apart.
    const QString role = QStringLiteral("%1_%2").arg(name, m_connection.database);
    // A quote inside the password is doubled to stay within the SQL literal: a'b is sent as
    // 'a''b'.
    exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
             .arg(role, QString(password).replace(u'\'', QStringLiteral("''"))));
    m_roles.append(role);
    exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_connection.database, role));
    // Covers the tables that exist at this moment; one created later needs a grant of its own.
    exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    if (writeRights)
        exec(QStringLiteral("GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    // The fields are host, port, database, user and password, with any host and port accepted.
    // Lines gather here because the file is written anew each time and must keep the earlier
    // roles.
    m_passLines += QStringLiteral("*:*:%1:%2:%3\n").arg(m_connection.database, role, password);
    const QString path = m_passDir.filePath(QStringLiteral("pgpass"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(m_passLines.toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // libpq ignores a looser file
    }
    qputenv("PGPASSFILE", path.toLocal8Bit());
    ServerConnection connection = m_connection;
    connection.user = role;
    return connection;
}

} // namespace tivelmar::test
