/*
 * Runs the PostgreSQL engine against a live server and checks its tables, keys, locks, change
 * tokens, user rights and its recovery from a lost connection. The storage tests connect an
 * engine, open a table and write through begin, insert or update, and commit; a transaction
 * destroyed without commit is rolled back. The other desk is played by the test server's own
 * session or by a helper process. The last test works a level higher, with TTable cursors, and
 * restarts a cluster of its own under them.
 */
#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgschema.h"
#include "enginetestdatabase.h"
#include "failureof.h"
#include "owncluster.h"
#include "pgtestserver.h"
#include "storage/filecolumn.h"
#include "storage/recordlocks.h"
#include "storage/rowreader.h"
#include "storage/tableschemas.h"
#include "watchdog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::failureOf;
using tivelmar::test::PgTestServer;
using tivelmar::test::Watchdog;

namespace {

// The engine, the cursors and the helper program take the name with its suffix; SQL uses Alunos.
const QString students = QStringLiteral("Alunos.DB");

// The folder is the one a desk would pass. Other tests pass an empty one and get their tables as
// well, so it does not decide which table is opened. Throws EDBEngineError if the table is missing
// or has no record key.
std::shared_ptr<storage::Table> openStudents(const std::shared_ptr<PgEngine> &engine)
{
    return engine->openTable(QStringLiteral("D:\\Dirizazuvize\\BancodeDados"), students);
}

// Commits before it returns, so that other sessions and helper programs can see the record under
// the returned key. The code is a QVariant because one test needs a floating-point zero to count
// from.
qint64 addStudent(storage::Table &table, const QVariant &code, const QString &name)
{
    auto transaction = table.begin();
    const qint64 key =
        table.insert({QStringLiteral("CodigoAluno"), QStringLiteral("NomeAluno")}, {code, name});
    transaction->commit();
    return key;
}

// Runs the helper program; waitForLine: wait until it prints its first line.
std::unique_ptr<QProcess> startHelper(const QStringList &arguments)
{
    // The caller owns the process. Destroying a QProcess that still runs kills it, so a helper
    // that holds a lock lives no longer than its pointer.
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QStringLiteral(TIVELMAR_PG_HELPER), arguments);
    return process;
}

// Collects the output until it contains the text, as one read may bring just a part of it. The ten
// seconds apply to each wait, not to the whole. What has been read is used up and is not there for
// the caller afterwards.
bool waitForLine(QProcess &process, const QByteArray &line)
{
    QByteArray got;
    while (!got.contains(line)) {
        if (!process.waitForReadyRead(10000))
            return false;
        got += process.readAllStandardOutput();
    }
    return true;
}

} // namespace

// Has no members: each test makes its own server or cluster object, so nothing is carried from one
// test to the next.
class TestPgEngine : public QObject {
    Q_OBJECT
private slots:
    void serverTablesHaveTheFilesFieldsKindsAndSizes();
    void writeWaitsForAnotherDesksRowLockThenSaysSo();
    void highestKeyGivenCountsDeletedRecords();
    void lockOfAnotherProgramRefusedAndReleasedWhenItDies();
    void twoProgramsIncrementingEndAtTwiceN();
    void changeTokenMovesWhenAnotherProgramCommits();
    void userWithoutWriteRightsReadsOnly();
    void connectionFailuresSayWhatHappened_data();
    void connectionFailuresSayWhatHappened();
    void tableWithoutRecordKeyIsRefused();
    void connectionLostMidEditKeepsNothingAndReconnects();
    void serverRestartUnderACursor_data();
    void serverRestartUnderACursor();
};

// Compares the tables that the server offers with the layout the table files follow, column by
// column and in the same order.
void TestPgEngine::serverTablesHaveTheFilesFieldsKindsAndSizes()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    const auto engine = PgEngine::connect(server.connection());
    for (const TableSpec &spec : tableschemas::all()) {
        // The lower-case name must still find the table, and tableName() must give the spelling of
        // the layout.
        const auto table = engine->openTable(QString(), spec.fileName.toLower());
        QCOMPARE(table->tableName(), spec.tableName);
        QCOMPARE(table->columns().size(), spec.columns.size()); // the record key is not among them
        for (int i = 0; i < spec.columns.size(); ++i) {
            const FileColumn &column = table->columns().at(i);
            QCOMPARE(column.name, spec.columns.at(i).name);
            // Two separate questions: whether a field of the declared kind can be bound to this
            // column, and whether a field made without a declaration would get that very kind.
            QVERIFY2(filecolumns::binds(spec.columns.at(i).kind, column.kind), qPrintable(column.name));
            QCOMPARE(filecolumns::naturalFieldKind(column.kind), spec.columns.at(i).kind);
            // A size is compared for texts alone, where it limits the length.
            if (spec.columns.at(i).kind == FieldKind::Text)
                QCOMPARE(column.size, spec.columns.at(i).size);
        }
        QCOMPARE(table->isReadOnly(), false);
    }
    const auto table = openStudents(engine);
    // Index names are found without regard to case, too.
    QCOMPARE(table->indexColumns(QStringLiteral("indexcodigoaluno")),
             QStringList{QStringLiteral("CodigoAluno")});
    // An index that the table lacks gives a result that tests false, not an exception.
    QVERIFY(!table->indexColumns(QStringLiteral("IndexNomeAluno")));
    // The schema functions work on a plain connection, which has to be opened first; it is
    // separate from the engine's.
    PgConnection session(server.connection());
    session.open();
    QVERIFY(pgschema::check(session).isEmpty());
    // A second init keeps what is there.
    const pgschema::InitResult again = pgschema::createTables(session);
    QCOMPARE(again.created.size(), 0);
    QCOMPARE(again.kept.size(), tableschemas::all().size());
}

// The highest key must stay where it was after its record is deleted, so that a key is not given
// out twice. A maximum over the remaining records would fall back to the first student's key.
void TestPgEngine::highestKeyGivenCountsDeletedRecords()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    const auto table = openStudents(PgEngine::connect(server.connection()));
    // A table that has not given out a key yet answers 0.
    QCOMPARE(table->highestKeyGiven(), 0);
    addStudent(*table, 1, QStringLiteral("A"));
    const qint64 last = addStudent(*table, 2, QStringLiteral("B"));
    auto transaction = table->begin();
    table->remove(last);
    transaction->commit();
    QCOMPARE(table->highestKeyGiven(), last);
}

// A save that meets a row locked by another session waits for the time set on the engine and then
// fails with a message about the other desk. Once the lock is gone, the same update goes through.
void TestPgEngine::writeWaitsForAnotherDesksRowLockThenSaysSo()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    // The second argument limits the wait for a lock, here to 500 ms, which keeps the test short.
    const auto engine = PgEngine::connect(server.connection(), 500);
    const auto table = openStudents(engine);
    const qint64 key = addStudent(*table, 1, QStringLiteral("Ana"));
    // Another desk's save in progress holds the row.
    QVERIFY(server.exec(QStringLiteral("BEGIN")));
    // No WHERE is needed, as the table has a single record. The transaction stays open, and the
    // row lock with it, until the ROLLBACK below.
    QVERIFY(server.exec(QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Outra'")));
    QElapsedTimer waited;
    waited.start();
    auto transaction = table->begin();
    try {
        // The two empty lists mean that no earlier values are given for comparison; the test of
        // the lost connection passes them.
        table->update(key, {QStringLiteral("NomeAluno")}, {QStringLiteral("Ana B")}, {}, {});
        QFAIL("a write went past another desk's lock");
    } catch (const EDBEngineError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("another desk holds a lock on it")),
                 qPrintable(error.message()));
    }
    // Shows that the engine did wait instead of failing at once; the bound is a little below 500
    // ms to allow for timer differences.
    QVERIFY(waited.elapsed() >= 400);
    // PostgreSQL accepts no further statements in a transaction after an error, so the failed one
    // has to go before a new one can begin.
    transaction.reset();
    QVERIFY(server.exec(QStringLiteral("ROLLBACK")));
    transaction = table->begin();
    QCOMPARE(table->update(key, {QStringLiteral("NomeAluno")}, {QStringLiteral("Ana B")}, {}, {}),
             storage::WriteOutcome::Done);
    transaction->commit();
}

void TestPgEngine::lockOfAnotherProgramRefusedAndReleasedWhenItDies()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    const auto engine = PgEngine::connect(server.connection());
    const auto table = openStudents(engine);
    const qint64 key = addStudent(*table, 1, QStringLiteral("Ana"));
    const auto holder =
        startHelper({QStringLiteral("lock"), server.connectionString(), students, QString::number(key)});
    // Without this wait the test could ask for the lock before the helper has it.
    QVERIFY2(waitForLine(*holder, "locked"), holder->readAllStandardError().constData());
    const auto locks = table->recordLocks();
    QVERIFY(!locks->tryLockRecord(key));
    // Another record is free, so locks are held for single records. The lock is taken by key, and
    // no record with this key was added.
    QVERIFY(locks->tryLockRecord(key + 1));
    // A lock on the whole table must be refused while another program holds one of its records.
    QVERIFY(!locks->tryLockTable());
    holder->kill(); // SIGKILL: no chance to unlock
    holder->waitForFinished();
    bool released = false;
    // Tries for about five seconds at most, 100 times with 50 ms between. A successful try takes
    // the lock and ends the loop.
    for (int i = 0; i < 100 && !released; ++i) { // the server notices the closed socket at once, or nearly
        released = locks->tryLockRecord(key);
        if (!released)
            QTest::qWait(50);
    }
    QVERIFY(released);
}

// Both helpers raise the same field 150 times at the same time. An update lost between one's read
// and write would leave the sum below 300.
void TestPgEngine::twoProgramsIncrementingEndAtTwiceN()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    const auto engine = PgEngine::connect(server.connection());
    const auto table = openStudents(engine);
    const qint64 key = addStudent(*table, 0.0, QStringLiteral("Contador"));
    const int n = 150;
    const QStringList arguments{
        QStringLiteral("increment"), server.connectionString(),     students,
        QString::number(key),        QStringLiteral("CodigoAluno"), QString::number(n)};
    const auto one = startHelper(arguments);
    const auto two = startHelper(arguments);
    // The waits come one after the other, but both programs were started before and run side by
    // side.
    QVERIFY(one->waitForFinished(60000));
    QVERIFY(two->waitForFinished(60000));
    QCOMPARE(one->exitCode(), 0);
    QCOMPARE(two->exitCode(), 0);
    // The reader asks for one column, so its value is at position 0.
    const auto reader = table->reader({{QStringLiteral("CodigoAluno")}, {}, {}, {}});
    QCOMPARE(reader->byKey(key)->values.at(0).toDouble(), 2.0 * n);
}

// The token tells a cursor that a table may have changed. It must move on a commit, whether by
// another program or by this one, and stay put on a rollback or on a change to another table.
void TestPgEngine::changeTokenMovesWhenAnotherProgramCommits()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    const auto engine = PgEngine::connect(server.connection());
    const auto table = openStudents(engine);
    const auto instructors = engine->openTable(QString(), QStringLiteral("Instrutores.DB"));
    const quint64 before = table->changeToken();
    QCOMPARE(table->changeToken(), before); // nothing happened: asking again changes nothing
    const quint64 instructorsBefore = instructors->changeToken();
    const auto writer = startHelper({QStringLiteral("insert"), server.connectionString(), students,
                                     QStringLiteral("NomeAluno"), QStringLiteral("Outra mesa")});
    QVERIFY(writer->waitForFinished(10000));
    QCOMPARE(writer->exitCode(), 0);
    // News from another session may arrive a moment after its commit, so the token is asked
    // repeatedly for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(table->changeToken() != before, 5000);
    QCOMPARE(instructors->changeToken(), instructorsBefore);
    const quint64 seen = table->changeToken();
    // A write that is rolled back tells no one.
    {
        // The block ends without a commit, and destroying the transaction rolls the insert back.
        auto transaction = table->begin();
        table->insert({QStringLiteral("NomeAluno")}, {QStringLiteral("nunca")});
    }
    // Gives a notice sent by mistake the time to arrive; without the pause the check could pass
    // too early.
    QTest::qWait(100);
    QCOMPARE(table->changeToken(), seen);
    addStudent(*table, 1, QStringLiteral("daqui"));
    QVERIFY(table->changeToken() != seen);
}

// Rights are those of the database user: the table opens and reads, but the write is refused at
// begin(), before any statement is tried.
void TestPgEngine::userWithoutWriteRightsReadsOnly()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    QVERIFY(server.exec(QStringLiteral("INSERT INTO \"Alunos\" (\"NomeAluno\") VALUES ('Ana')")));
    // The space and the apostrophe in the password show that it is quoted properly on its way to
    // the server.
    const ServerConnection reader =
        server.addRole(QStringLiteral("leitor"), QStringLiteral("s3cr3t l'x"), false);
    const ServerConnection writer = server.addRole(QStringLiteral("escritor"), QStringLiteral("outra"), true);
    const auto readOnly = openStudents(PgEngine::connect(reader));
    QVERIFY(readOnly->isReadOnly());
    QCOMPARE(readOnly->reader({{QStringLiteral("NomeAluno")}, {}, {}, {}})->first(5).size(), 1);
    try {
        readOnly->begin();
        QFAIL("a read-only table began a write");
    } catch (const EDBEngineError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("this database user may only read it")),
                 qPrintable(error.message()));
    }
    // The counterpart: a user with write rights opens the same table for writing, so the result
    // above comes from the rights.
    QVERIFY(!openStudents(PgEngine::connect(writer))->isReadOnly());
}

// Each row names one thing that is spoiled and a part of the message that must result.
void TestPgEngine::connectionFailuresSayWhatHappened_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("says");
    QTest::newRow("no server there") << "host"
                                     << "Cannot reach the database server";
    QTest::newRow("wrong password") << "password"
                                    << "the password is wrong";
    QTest::newRow("no password") << "nopassword"
                                 << "asks for a password";
    QTest::newRow("no such database") << "database"
                                      << "has no such database";
    QTest::newRow("missing table") << "table"
                                   << "The table Alunos does not exist";
}

void TestPgEngine::connectionFailuresSayWhatHappened()
{
    QFETCH(QString, change);
    QFETCH(QString, says);
    // For the missing table the server starts without any. In the other rows the tables exist, so
    // the failure can come from the connection alone.
    PgTestServer server(change != u"table");
    TIVELMAR_REQUIRE_SERVER(server);
    ServerConnection connection = server.connection();
    QTemporaryDir dir;
    if (change == u"host") {
        connection.host = QStringLiteral("/nonexistent/socket/folder");
    } else if (change == u"password" || change == u"nopassword") {
        connection = server.addRole(QStringLiteral("ana"), QStringLiteral("right"), true);
        if (change == u"password") {
            QFile file(dir.filePath(QStringLiteral("pass")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The fields are host, port, database, user and password; the stars match anything, so
            // the line applies to this user on any server.
            file.write(QStringLiteral("*:*:*:%1:wrong\n").arg(connection.user).toUtf8());
            file.close();
            // The client library ignores a password file that others can read. The case would then
            // turn into the one without a password.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            connection.options.append({QStringLiteral("passfile"), file.fileName()});
        } else {
            // Pointing to a file that does not exist keeps the password file of whoever runs the
            // test out of it.
            connection.options.append({QStringLiteral("passfile"), QStringLiteral("/nonexistent/pgpass")});
        }
    } else if (change == u"database") {
        connection.database = QStringLiteral("no_such_database");
    }
    try {
        openStudents(PgEngine::connect(connection));
        QFAIL("the engine opened");
    } catch (const EDBEngineError &error) {
        QVERIFY2(error.message().contains(says), qPrintable(error.message()));
        // The word may appear in the password case alone: no other failure may put the blame on
        // the password.
        QVERIFY2(!error.message().contains(QStringLiteral("wrong")) || change == u"password",
                 qPrintable(error.message()));
    }
}

// A table made by hand has no tivelmar_key, without which records could not be told apart or
// locked. The refusal must come when the table is opened.
void TestPgEngine::tableWithoutRecordKeyIsRefused()
{
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    QVERIFY(server.exec(QStringLiteral("CREATE TABLE \"Alunos\" (\"NomeAluno\" varchar(50))")));
    const auto engine = PgEngine::connect(server.connection());
    try {
        openStudents(engine);
        QFAIL("a table without a record key opened");
    } catch (const EDBEngineError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("no record key")), qPrintable(error.message()));
    }
}

// Cuts the session between an update and its commit. The save must be reported as failed and leave
// nothing behind; the objects made before the cut must then work on a new connection without being
// opened again.
void TestPgEngine::connectionLostMidEditKeepsNothingAndReconnects()
{
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    const auto engine = PgEngine::connect(server.connection());
    const auto table = openStudents(engine);
    const qint64 key = addStudent(*table, 1, QStringLiteral("Ana"));
    const auto locks = table->recordLocks();
    QVERIFY(locks->tryLockRecord(key));
    const auto reader = table->reader({{QStringLiteral("NomeAluno")}, {}, {}, {}});
    // The values as they were read go into the update as the earlier values, so a record changed
    // by someone else in the meantime could be noticed.
    const QVariantList asRead = reader->byKey(key)->values;
    const quint64 token = table->changeToken();

    // The server ends the session in the middle of a save.
    auto transaction = table->begin();
    QCOMPARE(table->update(key, {QStringLiteral("NomeAluno")}, {QStringLiteral("Ana Lima")},
                           {QStringLiteral("NomeAluno")}, asRead),
             storage::WriteOutcome::Done);
    // Ends the engine's sessions on this database and spares the one that runs the query.
    QVERIFY(server.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                       "AND application_name = 'tivelmar'")));
    try {
        transaction->commit();
        QFAIL("a commit on a lost connection reported success");
    } catch (const EDBEngineError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("connection")), qPrintable(error.message()));
    }
    transaction.reset();
    QCOMPARE(server.scalar(QStringLiteral("SELECT \"NomeAluno\" FROM \"Alunos\"")).toString(),
             QStringLiteral("Ana"));

    // The next action connects again: the reader reads, the lock is held again, the token moved on.
    QCOMPARE(reader->byKey(key)->values.at(0).toString(), QStringLiteral("Ana"));
    // Commits of others may have gone unnoticed while there was no connection, so the token must
    // move even though the record is the same.
    QVERIFY(table->changeToken() != token);
    const auto other = table->recordLocks();
    // A second set of locks is refused, so the lock taken before the cut is held again on the new
    // connection.
    QVERIFY(!other->tryLockRecord(key));
    // The same question from another program, which knows the lock through the server alone.
    const auto holder =
        startHelper({QStringLiteral("lock"), server.connectionString(), students, QString::number(key)});
    QVERIFY(holder->waitForFinished(10000));
    QCOMPARE(holder->readAllStandardOutput().trimmed(), QByteArray("refused"));
    transaction = table->begin();
    // The earlier values still match, as the failed save changed nothing, so the repeated update
    // is accepted.
    QCOMPARE(table->update(key, {QStringLiteral("NomeAluno")}, {QStringLiteral("Ana Lima")},
                           {QStringLiteral("NomeAluno")}, asRead),
             storage::WriteOutcome::Done);
    transaction->commit();
    QCOMPARE(server.scalar(QStringLiteral("SELECT \"NomeAluno\" FROM \"Alunos\"")).toString(),
             QStringLiteral("Ana Lima"));
}

// The states differ in what the cursor holds when the server goes away: nothing, pending values,
// or a lock that is either regained or lost to another desk.
void TestPgEngine::serverRestartUnderACursor_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("browsing") << "browsing";
    QTest::newRow("editing with pending values") << "editing";
    QTest::newRow("holding the lock, kept") << "lock kept";
    QTest::newRow("holding the lock, taken meanwhile") << "lock taken";
}

// All states restart the server under two open cursors. A failed Post must keep the values typed
// in and the Edit state, and one that returns must have committed.
void TestPgEngine::serverRestartUnderACursor()
{
    QFETCH(QString, state);
    TIVELMAR_OWN_CLUSTER(cluster);
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const QString alunos = QStringLiteral("Alunos");
    const QString name = QStringLiteral("NomeAluno");
    // Added first, so the cursor stands on this record after opening.
    const qint64 ana = db.addRow(alunos, {{name, QStringLiteral("Ana")}});
    const qint64 bia = db.addRow(alunos, {{name, QStringLiteral("Bia")}});
    const auto openCursor = [&](const QString &objectName) {
        auto table = std::make_unique<TTable>();
        table->setObjectName(objectName);
        table->setDatabaseName(db.databaseName());
        table->setTableName(students);
        table->open();
        return table;
    };
    const auto table = openCursor(QStringLiteral("TableAlunos"));
    const auto other = openCursor(QStringLiteral("TableRelatorio"));
    // Reads the field of the cursor, pending value included; db.value() shows what is stored.
    const auto nameOf = [&] { return table->fieldByName(name)->value().toString(); };
    // Nothing may wait on a server that went away much longer than the lock wait (2 s) or the
    // connect timeout (2 s); a hang ends the test program.
    constexpr int hangSeconds = 30;
    const auto saysConnectionLost = [](const QString &message) {
        return message.startsWith(QStringLiteral("TableAlunos: ")) &&
               message.contains(QStringLiteral("connection to the database server")) &&
               message.contains(QStringLiteral("lost"));
    };
    // The next action after the restart: done, or a clear message and then done.
    const auto nextActionWorks = [&](TTable &cursor, const std::function<void()> &action) {
        QString message;
        {
            // The watchdog covers the action alone and ends with the block.
            const Watchdog watchdog("the first action after the server restarted", hangSeconds);
            message = failureOf(action);
        }
        if (message.isEmpty())
            return true;
        // A failure is acceptable if it names the cursor and the connection; any other message
        // fails the test at once.
        if (!message.startsWith(cursor.objectName() + QStringLiteral(": ")) ||
            !message.contains(QStringLiteral("connection to the database server"))) {
            qWarning("Unclear message: %s", qPrintable(message));
            return false;
        }
        const Watchdog watchdog("the action after a lost connection", hangSeconds);
        message = failureOf(action);
        if (!message.isEmpty())
            qWarning("The second action failed: %s", qPrintable(message));
        return message.isEmpty();
    };
    // Post until done, at most twice; a Post that returns has committed, one that fails said why
    // and kept the pending values.
    const auto postKeepsValuesOrCommits = [&](const QString &pending) {
        // The first Post may be the one that finds the connection gone; the second must then
        // reconnect and commit.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString message;
            {
                const Watchdog watchdog("a Post after the server restarted", hangSeconds);
                message = failureOf([&] { table->post(); });
            }
            if (message.isEmpty()) {
                QCOMPARE(db.value(alunos, ana, name).toString(), pending);
                QCOMPARE(table->state(), TTable::State::Browse);
                return;
            }
            QVERIFY2(saysConnectionLost(message), qPrintable(message));
            // After a failure the user can simply post again: the cursor is still in edit, the
            // value is still there and the stored record is unchanged.
            QCOMPARE(table->state(), TTable::State::Edit);
            QCOMPARE(nameOf(), pending);
            QCOMPARE(db.value(alunos, ana, name).toString(), QStringLiteral("Ana"));
        }
        QFAIL("a Post after reconnecting did not commit");
    };

    if (state == u"browsing") {
        QVERIFY2(cluster.restart(), qPrintable(cluster.errors()));
        QVERIFY(nextActionWorks(*table, [&] { table->next(); }));
        // If the first next() failed, the helper ran it again. Standing on Bia shows that the
        // cursor moved.
        QCOMPARE(nameOf(), QStringLiteral("Bia"));
        table->edit();
        table->fieldByName(name)->setValue(QStringLiteral("Bia Souza"));
        table->post();
        QCOMPARE(db.value(alunos, bia, name).toString(), QStringLiteral("Bia Souza"));
        return;
    }

    table->edit();
    table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
    QVERIFY2(cluster.restart(), qPrintable(cluster.errors()));
    if (state == u"editing") {
        postKeepsValuesOrCommits(QStringLiteral("Ana Lima"));
        // A failed check inside a lambda returns from the lambda alone, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
    } else if (state == u"lock kept") {
        // Another cursor of the program reconnects first: the edit's lock is taken again with it.
        QVERIFY(nextActionWorks(*other, [&] { other->refresh(); }));
        // The helper is refused, which shows on the server's side that the edit's lock is held
        // again before the Post.
        const auto holder = startHelper(
            {QStringLiteral("lock"), db.server()->connectionString(), students, QString::number(ana)});
        QVERIFY(holder->waitForFinished(10000));
        QCOMPARE(holder->readAllStandardOutput().trimmed(), QByteArray("refused"));
        postKeepsValuesOrCommits(QStringLiteral("Ana Lima"));
        if (QTest::currentTestFailed())
            return;
    } else {
        // The restart dropped the lock, and another desk takes the record before this program
        // acts again: the Post is refused, saying why, and nothing is saved.
        const auto holder = startHelper(
            {QStringLiteral("lock"), db.server()->connectionString(), students, QString::number(ana)});
        QVERIFY2(waitForLine(*holder, "locked"), holder->readAllStandardError().constData());
        // Declared outside the loop because the text of the last attempt is examined after it. The
        // first may still speak of the lost connection; the second must name the other desk.
        QString message;
        for (int attempt = 0; attempt < 2; ++attempt) {
            {
                const Watchdog watchdog("a Post after the server restarted", hangSeconds);
                message = failureOf([&] { table->post(); });
            }
            QVERIFY2(!message.isEmpty(), "a Post went through while another desk holds the record");
            QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")), qPrintable(message));
            QCOMPARE(table->state(), TTable::State::Edit);
            QCOMPARE(nameOf(), QStringLiteral("Ana Lima"));
            QCOMPARE(db.value(alunos, ana, name).toString(), QStringLiteral("Ana"));
        }
        QVERIFY2(message.contains(QStringLiteral("another desk")) &&
                     message.contains(QStringLiteral("nothing")),
                 qPrintable(message));
        holder->kill();
        holder->waitForFinished();
        table->cancel();
        // The server may need a moment to notice that the helper is gone, so edit() is tried until
        // it no longer fails.
        QTRY_COMPARE_WITH_TIMEOUT(failureOf([&] { table->edit(); }), QString(), 5000);
        // cancel() dropped the pending value, so it has to be typed in again.
        table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
        table->post();
        QCOMPARE(db.value(alunos, ana, name).toString(), QStringLiteral("Ana Lima"));
    }
    // The lock went with the Post.
    other->refresh();
    // Would fail if the first cursor still held the record.
    other->edit();
    QCOMPARE(other->fieldByName(name)->value().toString(), QStringLiteral("Ana Lima"));
    other->cancel();
}

QTEST_GUILESS_MAIN(TestPgEngine)
#include "tst_pgengine.moc"
