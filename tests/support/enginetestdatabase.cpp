/*
 * Runs one set of test data calls against either a folder of .DB files or a PostgreSQL test
 * server, so a test can be repeated on both engines. Whether m_server is null picks the branch in
 * the row methods. The constructor sets TIVELMAR_DATABASE for the engine and resets EngineSession,
 * and the destructor puts the variable back, so the object must outlive the program code under
 * test.
 */
#include "enginetestdatabase.h"

#include "data/enginesession.h"
#include "sideconnection.h"
#include "storage/filecolumn.h"

#include <QFile>
#include <QTest>

namespace tivelmar::test {

namespace {

QString fileOf(const QString &table)
{
    return table + QStringLiteral(".DB");
}

} // namespace

// The value and the is-set flag are kept apart because qgetenv gives an empty array both for an
// unset variable and for an empty one.
EngineTestDatabase::EngineTestDatabase(const QString &engine)
    : m_previousLocation(qgetenv("TIVELMAR_DATABASE"))
    , m_hadLocation(qEnvironmentVariableIsSet("TIVELMAR_DATABASE"))
{
    // Cleared first so that a location inherited from the shell can't steer a folder run to a
    // server.
    qunsetenv("TIVELMAR_DATABASE");
    if (engine == u"postgresql") {
        m_server = std::make_unique<PgTestServer>();
        if (m_server->isAvailable())
            qputenv("TIVELMAR_DATABASE", m_server->connectionString().toUtf8());
    }
    EngineSession::reset(); // the next cursor takes the engine of the location now in force
}

EngineTestDatabase::~EngineTestDatabase()
{
    // Members are destroyed after this body, so the session is reset while m_server still exists.
    EngineSession::reset();
    if (m_hadLocation)
        qputenv("TIVELMAR_DATABASE", m_previousLocation);
    else
        qunsetenv("TIVELMAR_DATABASE");
}

void EngineTestDatabase::addEngineRows()
{
    // Tests must fetch the column as "engine". The constructor compares its value with
    // "postgresql" and takes any other text as the folder engine.
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

qint64 EngineTestDatabase::addRow(const QString &table, const QVariantMap &values)
{
    if (!m_server)
        return m_folder.addRow(fileOf(table), values);
    QStringList names;
    QVariantList bound;
    // One pass fills both lists, which keeps each name level with its bound value.
    for (auto it = values.begin(); it != values.end(); ++it) {
        names.append(quoteIdentifier(it.key()));
        bound.append(it.value());
    }
    // Two values, A and B, give two quoted names and "?, ?". The three-argument arg() substitutes
    // in one pass, so a "%1" inside a name stays as it is.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING tivelmar_key")
                            .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    const QVariant key = m_server->scalar(sql, bound);
    m_server->exec(QStringLiteral("SELECT pg_notify('tivelmar_changes', ?)"), {table});
    if (!key.isValid())
        QTest::qFail(qPrintable(m_server->lastError()), __FILE__, __LINE__);
    // qFail records the failure but doesn't leave the function; an invalid key is then returned as
    // 0.
    return key.toLongLong();
}

void EngineTestDatabase::exec(const QString &table, const QString &sql, const QVariantList &values)
{
    if (!m_server) {
        m_folder.exec(fileOf(table), sql, values);
        return;
    }
    // Other desks' writes through the program notify at commit; so does this one.
    if (!m_server->exec(sql, values) ||
        !m_server->exec(QStringLiteral("SELECT pg_notify('tivelmar_changes', ?)"), {table}))
        QTest::qFail(qPrintable(m_server->lastError()), __FILE__, __LINE__);
}

QVariant EngineTestDatabase::value(const QString &table, qint64 key, const QString &column)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE tivelmar_key = ?")
                            .arg(quoteIdentifier(column), quoteIdentifier(table));
    if (!m_server) {
        SideConnection connection(m_folder.filePath(fileOf(table)));
        return connection.scalar(sql, {key});
    }
    const QVariant value = m_server->scalar(sql, {key});
    // A server date becomes ISO text, such as "2024-03-05", so tests can compare it as a string;
    // other types pass unchanged.
    return value.typeId() == QMetaType::QDate ? QVariant(value.toDate().toString(Qt::ISODate)) : value;
}

int EngineTestDatabase::rowCount(const QString &table)
{
    const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table));
    if (!m_server) {
        SideConnection connection(m_folder.filePath(fileOf(table)));
        return connection.scalar(sql).toInt();
    }
    return m_server->scalar(sql).toInt();
}

QList<QVariantMap> EngineTestDatabase::rows(const QString &table)
{
    if (!m_server)
        return m_folder.rows(fileOf(table));
    // PostgreSQL promises no row order without ORDER BY.
    return m_server->rows(
        QStringLiteral("SELECT * FROM %1 ORDER BY tivelmar_key").arg(quoteIdentifier(table)));
}

void EngineTestDatabase::makeReadOnly(const QString &table)
{
    if (!m_server) {
        QFile::setPermissions(m_folder.filePath(fileOf(table)),
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        return;
    }
    const ServerConnection reader =
        m_server->addRole(QStringLiteral("leitor"), QStringLiteral("leitura"), false);
    // The program reconnects under the new role after the reset, while this object's own calls
    // keep going through m_server.
    qputenv("TIVELMAR_DATABASE", reader.connectionString().toUtf8());
    EngineSession::reset();
}

QProcessEnvironment EngineTestDatabase::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TIVELMAR_ROOT"), m_folder.root());
    if (m_server)
        environment.insert(QStringLiteral("TIVELMAR_DATABASE"), m_server->connectionString());
    else
        environment.remove(QStringLiteral("TIVELMAR_DATABASE"));
    return environment;
}

} // namespace tivelmar::test
