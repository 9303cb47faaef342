// The PostgreSQL engine's module: a start on table files never maps libpq, a server is reached
// through the module loaded then, and a module that cannot be loaded gives a clear error.

#include "core/errors.h"
#include "engines/servermodule.h"
#include "pgtestserver.h"
#include "programrun.h"
#include "storage/tableschemas.h"
#include "testdatabase.h"

#include <QTest>

using namespace tivelmar;
using namespace tivelmar::test;

class TestServerModule : public QObject {
    Q_OBJECT

private:
    // Runs the helper on the table files under root, or on the server when one is given, and
    // checks that it opened the student table with its columns and had libpq mapped or not.
    static void verifyHelperRun(const QString &root, const QString &server, bool libpqMapped)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIVELMAR_ROOT"), root);
        environment.insert(QStringLiteral("TIVELMAR_DATABASE"), server);
        const ProgramRun run = runToEnd(QStringLiteral(TIVELMAR_MODULE_HELPER), {}, environment);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out,
                 QByteArray("opened Alunos.DB: ") +
                     QByteArray::number(tableschemas::find(QStringLiteral("Alunos.DB"))->columns.size()) +
                     " columns\nlibpq mapped: " + (libpqMapped ? "yes" : "no") + "\n");
        QCOMPARE(run.exitCode, 0);
    }

private slots:
    void tableFilesStartWithoutLibpq()
    {
        TestDatabase db;
        verifyHelperRun(db.root(), QString(), false);
    }

    void serverIsReachedThroughTheLoadedModule()
    {
        PgTestServer server;
        if (!server.isAvailable())
            QSKIP(qPrintable(server.unavailableReason()));
        TestDatabase db(false); // no table files: the tables are the server's
        verifyHelperRun(db.root(), server.connectionString(), true);
    }

    void moduleThatCannotBeLoadedIsNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/libtivelmar-postgres.so")
                                 << QStringLiteral(
                                        "The PostgreSQL engine module /nonexistent/libtivelmar-postgres.so "
                                        "cannot be loaded, so no server can be used (reinstall the "
                                        "program): /nonexistent/libtivelmar-postgres.so: ");
        QTest::newRow("another library")
            << QStringLiteral("libsqlite3.so.0")
            << QStringLiteral("The PostgreSQL engine module libsqlite3.so.0 has no "
                              "entry point tivelmarServerEngine (it belongs to another "
                              "version of the program; reinstall it)");
    }

    void moduleThatCannotBeLoadedIsNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        try {
            servermodule::entryPoint("tivelmarServerEngine", file.toLocal8Bit().constData());
            QFAIL("the module was taken");
        } catch (const EDBEngineError &error) {
            // The system's own reason ends the message, in the desk's language.
            QVERIFY2(error.message().startsWith(expected), qPrintable(error.message()));
            QVERIFY(file.startsWith(u'/') || error.message() == expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestServerModule)
#include "tst_servermodule.moc"
