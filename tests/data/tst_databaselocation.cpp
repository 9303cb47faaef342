#include "core/errors.h"
#include "storage/databaselocation.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace tivelmar;

class TestDatabaseLocation : public QObject {
    Q_OBJECT
private slots:
    void connectionStringIsRead_data();
    void connectionStringIsRead();
    void connectionStringIsRefused_data();
    void connectionStringIsRefused();
    void environmentWinsOverSettings();
    void settingsChooseTheServerAndStoreNoPassword();
};

void TestDatabaseLocation::connectionStringIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("answerSeconds");
    QTest::newRow("plain") << "host=db.academia port=5433 dbname=tivelmar user=ana"
                           << "db.academia" << 5433 << "tivelmar"
                           << "ana" << 5;
    QTest::newRow("blanks around =") << "  dbname = tivelmar   host = /run/postgresql "
                                     << "/run/postgresql" << 0 << "tivelmar"
                                     << "" << 5;
    QTest::newRow("quoted") << "dbname='academia central' user='o\\'neil' host='C:\\\\x'"
                            << "C:\\x" << 0 << "academia central"
                            << "o'neil" << 5;
    QTest::newRow("answer timeout") << "dbname=tivelmar answer_timeout=12"
                                    << "" << 0 << "tivelmar"
                                    << "" << 12;
}

void TestDatabaseLocation::connectionStringIsRead()
{
    QFETCH(QString, text);
    const ServerConnection connection = ServerConnection::parse(text);
    QTEST(connection.host, "host");
    QTEST(connection.port, "port");
    QTEST(connection.database, "database");
    QTEST(connection.user, "user");
    QTEST(connection.answerTimeoutSeconds, "answerSeconds");
    QCOMPARE(ServerConnection::parse(connection.connectionString()), connection);
}

void TestDatabaseLocation::connectionStringIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    QTest::newRow("password") << "dbname=x password=segredo"
                              << "holds a password";
    QTest::newRow("quoted password") << "dbname=x password = 'a b'"
                                     << "~/.pgpass";
    QTest::newRow("uri") << "postgresql://ana:segredo@host/db"
                         << "not as a URI";
    QTest::newRow("unknown keyword") << "dbname=x colour=blue"
                                     << "'colour' is not a connection setting";
    QTest::newRow("no database") << "host=x user=y"
                                 << "names no database";
    QTest::newRow("bad port") << "dbname=x port=http"
                              << "not a port number";
    QTest::newRow("no value") << "dbname"
                              << "is not followed by '='";
    QTest::newRow("open quote") << "dbname='x"
                                << "no closing quote";
    QTest::newRow("twice") << "dbname=x dbname=y"
                           << "given twice";
    QTest::newRow("no answer timeout") << "dbname=x answer_timeout=0"
                                       << "not a number of seconds from 1 to 3600";
}

void TestDatabaseLocation::connectionStringIsRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    try {
        ServerConnection::parse(text);
        QFAIL("the connection string was taken");
    } catch (const EDBEngineError &error) {
        QVERIFY2(error.message().contains(says), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(QStringLiteral("segredo")), qPrintable(error.message()));
    }
}

void TestDatabaseLocation::environmentWinsOverSettings()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("tivelmar.conf")), QSettings::IniFormat);
    QVERIFY(!DatabaseLocation::resolve({}, settings).isServer());
    QCOMPARE(DatabaseLocation::resolve({}, settings).describe(),
             QStringLiteral("the SQLite table files of the database folder"));
    settings.setValue(QStringLiteral("Database/Name"), QStringLiteral("desde_config"));
    const DatabaseLocation fromEnvironment =
        DatabaseLocation::resolve(QStringLiteral("dbname=desde_ambiente"), settings);
    QCOMPARE(fromEnvironment.source(), DatabaseLocation::Source::Environment);
    QCOMPARE(fromEnvironment.server()->database, QStringLiteral("desde_ambiente"));
    QVERIFY(fromEnvironment.describe().contains(QStringLiteral("TIVELMAR_DATABASE")));
    try {
        DatabaseLocation::resolve(QStringLiteral("dbname=x password=y"), settings);
        QFAIL("a password in the environment was taken");
    } catch (const EDBEngineError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("TIVELMAR_DATABASE")), qPrintable(error.message()));
    }
}

void TestDatabaseLocation::settingsChooseTheServerAndStoreNoPassword()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("tivelmar.conf")), QSettings::IniFormat);
    const ServerConnection server =
        ServerConnection::parse(QStringLiteral("host=srv port=5433 dbname=academia user=ana"));
    DatabaseLocation::store(settings, server);
    const DatabaseLocation location = DatabaseLocation::resolve({}, settings);
    QCOMPARE(location.source(), DatabaseLocation::Source::Settings);
    QCOMPARE(*location.server(), server);
    QVERIFY(!settings.allKeys().join(u' ').contains(QStringLiteral("assword")));
    // Every other setting given is kept as well.
    const ServerConnection secure = ServerConnection::parse(
        QStringLiteral("host=srv dbname=academia sslmode=verify-full sslrootcert='/etc/ssl/a b.pem' "
                       "application_name=recepcao keepalives_idle=30"));
    DatabaseLocation::store(settings, secure);
    const ServerConnection kept = *DatabaseLocation::resolve({}, settings).server();
    QCOMPARE(ServerConnection::parse(kept.connectionString()).options.size(), 4);
    for (const auto &option : secure.options)
        QVERIFY2(kept.options.contains(option), qPrintable(option.first));
    QCOMPARE(kept.host, QStringLiteral("srv"));
    // A keyword the program does not take, written into the file by hand, is refused.
    settings.setValue(QStringLiteral("Database/Options/password"), QStringLiteral("segredo"));
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, DatabaseLocation::resolve({}, settings));
    DatabaseLocation::store(settings, server);
    // A password someone wrote into the file by hand is refused, not used.
    settings.setValue(QStringLiteral("Database/Password"), QStringLiteral("segredo"));
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, DatabaseLocation::resolve({}, settings));
    DatabaseLocation::store(settings, std::nullopt);
    QVERIFY(!DatabaseLocation::resolve({}, settings).isServer());
}

QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "tst_databaselocation.moc"
