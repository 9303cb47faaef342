// The deleted records the engines keep for 30 days: kept by a delete, listed and put back by the
// database tool, purged when older, carried by backups, restores and copies, left aside by check
// and export.

#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "enginetestdatabase.h"
#include "pgtestserver.h"
#include "sideconnection.h"
#include "storage/databasefolder.h"
#include "testdatabase.h"
#include "toolrun.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::DatabaseInUse;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::PgTestServer;
using tivelmar::test::runToolAsProgram;
using tivelmar::test::SideConnection;
using tivelmar::test::TestDatabase;
using tivelmar::test::ToolOutcome;

namespace {

// The table name without its extension, as the tool prints it. Tests that work on a plain folder
// name the same table "Alunos.DB" when they add, read or count rows.
const QString students = QStringLiteral("Alunos");

// Ana first (in key order), then Bruno; returns Ana's key.
template <class Db> qint64 addStudents(Db &db, const QString &table)
{
    // Code 7 sorts before Bruno's 8, and the tests lean on that: the first delete must take Ana.
    // Her weight, start date and "casa; fundos" are not in the tool's listing, so only a
    // comparison of whole rows shows whether they came back.
    const qint64 ana = db.addRow(table, {{QStringLiteral("CodigoAluno"), 7.0},
                                         {QStringLiteral("NomeAluno"), QStringLiteral("Ana Souza")},
                                         {QStringLiteral("PesoAluno"), 41.5},
                                         {QStringLiteral("DataInicioAluno"), QStringLiteral("2023-02-01")},
                                         {QStringLiteral("Complemento"), QStringLiteral("casa; fundos")}});
    db.addRow(table,
              {{QStringLiteral("CodigoAluno"), 8.0}, {QStringLiteral("NomeAluno"), QStringLiteral("Bruno")}});
    return ana;
}

// Deletes the first student in key order as a window does: through the program's cursor.
void deleteFirstStudent(const QString &databaseName)
{
    // Dropping the session first makes the table open against the database in use at this moment.
    // The copy test needs this, as it calls the function once for the folder and once while the
    // server is in use.
    EngineSession::reset();
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databaseName);
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();
    // The cursor is not moved after open(), so it stands on the first record. With both students
    // present that is Ana; once she is gone, a second call takes Bruno.
    table.deleteRecord();
}

// How many rows the engine's table of kept records holds, purged or not.
int keptRows(EngineTestDatabase &db)
{
    // Counted straight from storage, because the tool's listing leaves out records past the age
    // limit even if their rows are still there. On the server one tivelmar_deleted table is
    // counted.
    if (db.isServer())
        return db.server()->scalar(QStringLiteral("SELECT count(*) FROM tivelmar_deleted")).toInt();
    // With the file engine the kept records lie inside the table's own file, so the folder is
    // resolved first and then the entry in it. The side connection is read-only, so counting
    // cannot change what is counted.
    const QString folder = databasefolder::resolve(db.databaseName()).value_or(QString());
    SideConnection file(databasefolder::findEntry(folder, QStringLiteral("Alunos.DB")).value_or(QString()),
                        SqliteConnection::Mode::ReadOnly);
    return file.scalar(QStringLiteral("SELECT count(*) FROM tivelmar_deleted")).toInt();
}

} // namespace

// Each test adds Ana and Bruno, deletes through the program's cursor, then looks at the result
// through the database tool's output and through the stored rows. Most run once per engine, taking
// the engine name from their _data slot; the copy, other-program and earlier-layout tests need a
// fixed setup and have no data rows.
class TestDeletedRecords : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests, so a value inherited from the shell cannot reach them.
    void initTestCase() { qunsetenv("TIVELMAR_DATABASE"); }
    // Runs before every data row, so text that follows the default locale does not vary with the
    // machine's settings.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Qt Test calls this even when a failed check has left the test early, so no session carries
    // over into the next row.
    void cleanup() { EngineSession::reset(); }

    void aDeletedRecordIsListedAndPutBackAsItWas_data() { EngineTestDatabase::addEngineRows(); }
    void aDeletedRecordIsListedAndPutBackAsItWas();
    void undeleteRefusesAKeyPresentOrNotKept_data();
    void undeleteRefusesAKeyPresentOrNotKept();
    void recordsKeptLongerThanThirtyDaysArePurgedAtTheNextDelete_data();
    void recordsKeptLongerThanThirtyDaysArePurgedAtTheNextDelete();
    void exportAndCheckLeaveKeptRecordsAside_data() { EngineTestDatabase::addEngineRows(); }
    void exportAndCheckLeaveKeptRecordsAside();
    void aKeptRecordComesBackWithABackupRestored_data() { EngineTestDatabase::addEngineRows(); }
    void aKeptRecordComesBackWithABackupRestored();
    void keptRecordsGoAlongInCopiesToTheServerAndBack();
    void anotherProgramListsWhatThisOneDeleted();
    void aServerOfAnEarlierLayoutOpensAndKeepsItsFirstDeletedRecord();
};

void TestDeletedRecords::aDeletedRecordIsListedAndPutBackAsItWas()
{
    QFETCH(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 ana = addStudents(db, students);
    // Taken before the delete, as the reference for the whole-row comparison after the record is
    // put back.
    const QList<QVariantMap> before = db.rows(students);
    deleteFirstStudent(db.databaseName());
    QCOMPARE(db.rowCount(students), 1);

    const ToolOutcome listed = runToolAsProgram({QStringLiteral("deleted")});
    QCOMPARE(listed.code, 0);
    // Anchored at both ends, the pattern allows a single line: Bruno, who was not deleted, must
    // not appear, and only the code and the name are shown. The key is filled in from the value
    // addStudents returned.
    QVERIFY2(listed.out.contains(QRegularExpression(
                 QStringLiteral("^Alunos, record %1, deleted \\d\\d/\\d\\d/\\d{4} "
                                "\\d\\d:\\d\\d:\\d\\d: CodigoAluno 7; NomeAluno Ana Souza\n$")
                     .arg(ana))),
             qPrintable(listed.out));
    // Asking for another table must not show the record kept for Alunos, and an empty result is
    // still reported with a sentence.
    QCOMPARE(runToolAsProgram({QStringLiteral("deleted"), QStringLiteral("Instrutores")}).out,
             QStringLiteral("No deleted record is kept (deleted records are kept 30 days).\n"));

    // The table is given in lower case on purpose: the tool must find it anyway and answer with
    // the table's own spelling, "Alunos".
    const ToolOutcome back =
        runToolAsProgram({QStringLiteral("undelete"), QStringLiteral("alunos"), QString::number(ana)});
    QCOMPARE(back.code, 0);
    QCOMPARE(back.out, QStringLiteral("Alunos, record %1: put back as it was.\n").arg(ana));
    QCOMPARE(db.rows(students), before);
    // Putting a record back also takes it off the list, so it cannot be offered a second time.
    QCOMPARE(runToolAsProgram({QStringLiteral("deleted"), QStringLiteral("Alunos")}).out,
             QStringLiteral("No deleted record is kept (deleted records are kept 30 days).\n"));
}

void TestDeletedRecords::undeleteRefusesAKeyPresentOrNotKept_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QString>("ends");
    // The refusal is checked in two pieces, its beginning with the key filled in for %1 and its
    // ending, which leaves the table's name between them unchecked.
    const QString present =
        QStringLiteral("already (put back before, or never deleted); nothing was changed");
    const QString notKept = QStringLiteral("is kept (deleted records are kept 30 days); nothing was changed");
    for (const QString engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // The "before" text is searched for words, not run as commands. The key "ana" stands for
        // her real key, which is known only once the rows have been added; any other text, such as
        // 99, is passed as it is.
        QTest::addRow("%s, put back already", qPrintable(engine))
            << engine << "delete, undelete"
            << "ana"
            << "The record %1 is in the table " << present;
        QTest::addRow("%s, never deleted", qPrintable(engine)) << engine << ""
                                                               << "ana"
                                                               << "The record %1 is in the table " << present;
        QTest::addRow("%s, no such key", qPrintable(engine))
            << engine << "delete"
            << "99"
            << "No deleted record %1 of the table " << notKept;
    }
}

void TestDeletedRecords::undeleteRefusesAKeyPresentOrNotKept()
{
    QFETCH(QString, engine);
    QFETCH(QString, before);
    QFETCH(QString, key);
    QFETCH(QString, begins);
    QFETCH(QString, ends);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const QString ana = QString::number(addStudents(db, students));
    // "undelete" contains "delete", so "delete, undelete" passes both tests and runs them in that
    // order, "delete" only the first, and an empty text neither.
    if (before.contains(u"delete"))
        deleteFirstStudent(db.databaseName());
    if (before.contains(u"undelete"))
        QCOMPARE(runToolAsProgram({QStringLiteral("undelete"), students, ana}).code, 0);
    // Taken after the preparation and right before the refused call, so the comparison at the end
    // shows what the refusal alone did. For key 99 it holds just Bruno.
    const QList<QVariantMap> rows = db.rows(students);
    const QString asked = key == u"ana" ? ana : key;
    const ToolOutcome refused = runToolAsProgram({QStringLiteral("undelete"), students, asked});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.startsWith(begins.arg(asked)), qPrintable(refused.err));
    // Trimmed because the message may end in a line break, which would defeat endsWith.
    QVERIFY2(refused.err.trimmed().endsWith(ends), qPrintable(refused.err));
    QCOMPARE(db.rows(students), rows);
}

void TestDeletedRecords::recordsKeptLongerThanThirtyDaysArePurgedAtTheNextDelete_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<int>("keptAfter");
    for (const QString engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // At 29 days Ana stays and Bruno joins her, giving 2; at 31 days Bruno's delete purges
        // her, giving 1. Both ages lie a full day from the limit, so the time the test takes
        // cannot tip the result.
        QTest::addRow("%s, 29 days ago", qPrintable(engine)) << engine << 29 << 2;
        QTest::addRow("%s, 31 days ago", qPrintable(engine)) << engine << 31 << 1;
    }
}

void TestDeletedRecords::recordsKeptLongerThanThirtyDaysArePurgedAtTheNextDelete()
{
    QFETCH(QString, engine);
    QFETCH(int, daysAgo);
    QFETCH(int, keptAfter);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, students);
    // Ana's is the only kept row at this point, so the updates that follow can backdate the table
    // without a WHERE. The server takes a timestamp; the file takes UTC text with milliseconds,
    // such as the result of the modifier "-31 days".
    deleteFirstStudent(db.databaseName());
    // The record was deleted that many days ago.
    if (db.isServer())
        QVERIFY(db.server()->exec(
            QStringLiteral("UPDATE tivelmar_deleted SET deleted_at = now() - make_interval(days => ?::int)"),
            {daysAgo}));
    else
        db.exec(students,
                QStringLiteral("UPDATE \"tivelmar_deleted\" SET \"tivelmar_deleted_at\" = "
                               "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?)"),
                {QStringLiteral("-%1 days").arg(daysAgo)});
    // The age limit must already hold for the listing, before another delete has had a chance to
    // purge anything.
    QCOMPARE(
        runToolAsProgram({QStringLiteral("deleted"), students}).out.contains(QStringLiteral("Ana Souza")),
        daysAgo < 30);
    // Ana is gone from the table, so this takes Bruno, and it is the delete that must purge an
    // expired row.
    deleteFirstStudent(db.databaseName());
    QCOMPARE(keptRows(db), keptAfter);
    const ToolOutcome listed = runToolAsProgram({QStringLiteral("deleted"), students});
    QVERIFY2(listed.out.contains(QStringLiteral("NomeAluno Bruno")), qPrintable(listed.out));
    QCOMPARE(listed.out.contains(QStringLiteral("Ana Souza")), daysAgo < 30);
}

void TestDeletedRecords::exportAndCheckLeaveKeptRecordsAside()
{
    QFETCH(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, students);
    deleteFirstStudent(db.databaseName());
    // A kept value that would not fit its field is no problem of the table's.
    if (!db.isServer())
        db.exec(students, QStringLiteral("UPDATE \"tivelmar_deleted\" SET \"CodigoAluno\" = 'sete', "
                                         "\"NomeAluno\" = x'ff00'"));
    const ToolOutcome exported = runToolAsProgram({QStringLiteral("export"), students});
    QCOMPARE(exported.code, 0);
    QVERIFY2(exported.out.contains(QStringLiteral("Bruno")), qPrintable(exported.out));
    // Two words are looked for because the engines differ: on the server the kept name is still
    // Ana, while in the file it was overwritten with bytes and the code with "sete". The line
    // count below would also catch a kept row showing neither.
    QVERIFY2(!exported.out.contains(QStringLiteral("Ana")) && !exported.out.contains(QStringLiteral("sete")),
             qPrintable(exported.out));
    QCOMPARE(exported.out.count(u'\n'), 2); // the header and Bruno
    const ToolOutcome checked = runToolAsProgram({QStringLiteral("check")});
    QVERIFY2(checked.code == 0 && checked.err.isEmpty(), qPrintable(checked.err));
}

void TestDeletedRecords::aKeptRecordComesBackWithABackupRestored()
{
    QFETCH(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const QString ana = QString::number(addStudents(db, students));
    const QList<QVariantMap> before = db.rows(students);
    deleteFirstStudent(db.databaseName());
    const ToolOutcome made = runToolAsProgram({QStringLiteral("backup")});
    QCOMPARE(made.code, 0);
    // The tool chooses the backup's name, so it is read from its message. captured(1) is empty
    // when the pattern does not match, which the next check turns into a failure showing the
    // output.
    const QString name =
        QRegularExpression(QStringLiteral("^Backup (\\S+) made")).match(made.out).captured(1);
    QVERIFY2(!name.isEmpty(), qPrintable(made.out));
    // Put back after the backup, then the backup restored: deleted and kept again.
    QCOMPARE(runToolAsProgram({QStringLiteral("undelete"), students, ana}).code, 0);
    // With the live database now keeping nothing of Ana, her entry after the restore can have come
    // only from the backup.
    QCOMPARE(runToolAsProgram({QStringLiteral("deleted")}).out.contains(QStringLiteral("Ana Souza")), false);
    const ToolOutcome restored = runToolAsProgram({QStringLiteral("restore"), name});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QCOMPARE(db.rowCount(students), 1);
    const ToolOutcome listed = runToolAsProgram({QStringLiteral("deleted")});
    QVERIFY2(listed.out.startsWith(QStringLiteral("Alunos, record %1, deleted ").arg(ana)) &&
                 listed.out.contains(QStringLiteral("NomeAluno Ana Souza")),
             qPrintable(listed.out));
    // The restored record must be usable as well as listed: the same key puts it back, and the
    // rows equal those from before the first delete.
    QCOMPARE(runToolAsProgram({QStringLiteral("undelete"), students, ana}).code, 0);
    QCOMPARE(db.rows(students), before);
}

void TestDeletedRecords::keptRecordsGoAlongInCopiesToTheServerAndBack()
{
    TestDatabase folder;
    const QString ana = QString::number(addStudents(folder, QStringLiteral("Alunos.DB")));
    const QList<QVariantMap> before = folder.rows(QStringLiteral("Alunos.DB"));
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    deleteFirstStudent(folder.databaseName());
    QCOMPARE(
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()}).code,
        0);
    {
        // While this object lives, the tool and the session work on the server. The inner braces
        // matter: its end puts the folder back in use for the steps that follow.
        const DatabaseInUse onServer(server.connectionString());
        const ToolOutcome listed = runToolAsProgram({QStringLiteral("deleted")});
        QVERIFY2(listed.out.startsWith(QStringLiteral("Alunos, record %1, deleted ").arg(ana)) &&
                     listed.out.contains(QStringLiteral("CodigoAluno 7; NomeAluno Ana Souza")),
                 qPrintable(listed.out));
        // Put back on the server and Bruno deleted there instead.
        QCOMPARE(runToolAsProgram({QStringLiteral("undelete"), students, ana}).code, 0);
        // Weight is not part of the listing, so reading 41.5 by key shows that the copy carried
        // the whole kept record and not just the fields displayed.
        QCOMPARE(server
                     .scalar(QStringLiteral("SELECT \"PesoAluno\" FROM \"Alunos\" WHERE tivelmar_key = ?"),
                             {ana.toLongLong()})
                     .toDouble(),
                 41.5);
        deleteFirstStudent(folder.databaseName()); // Ana again, on the server
    }
    // The folder still holds its own Alunos, hence --replace. The server has Bruno in the table
    // and Ana kept, so one row and Ana's entry are expected afterwards.
    QCOMPARE(runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--from"), server.connectionString(),
                               QStringLiteral("--replace")})
                 .code,
             0);
    QCOMPARE(folder.rowCount(QStringLiteral("Alunos.DB")), 1);
    const ToolOutcome listed = runToolAsProgram({QStringLiteral("deleted")});
    QVERIFY2(listed.out.startsWith(QStringLiteral("Alunos, record %1, deleted ").arg(ana)),
             qPrintable(listed.out));
    QCOMPARE(runToolAsProgram({QStringLiteral("undelete"), students, ana}).code, 0);
    // Equality with the rows taken at the start covers the whole round trip: folder, server, put
    // back, deleted again, folder.
    QCOMPARE(folder.rows(QStringLiteral("Alunos.DB")), before);
}

void TestDeletedRecords::anotherProgramListsWhatThisOneDeleted()
{
    TestDatabase folder;
    const qint64 ana = addStudents(folder, QStringLiteral("Alunos.DB"));
    deleteFirstStudent(folder.databaseName());
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the environment and finds the test's folder through this variable. It
    // shares no memory with this process, so it can list only what the delete has really written
    // to disk.
    environment.insert(QStringLiteral("TIVELMAR_ROOT"), folder.root());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TIVELMAR_DB_TOOL), {QStringLiteral("deleted"), QStringLiteral("Alunos.DB")});
    // False if the tool cannot be started or takes over 30 seconds, so the exit code is read only
    // from a finished run.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.startsWith(QStringLiteral("Alunos, record %1, deleted ").arg(ana)), qPrintable(out));
}

void TestDeletedRecords::aServerOfAnEarlierLayoutOpensAndKeepsItsFirstDeletedRecord()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    // Dropping the table before anything opens the database imitates a server set up without it.
    // Listing and checking must then succeed, and the first delete must still have somewhere to
    // keep its record.
    QVERIFY(db.server()->exec(QStringLiteral("DROP TABLE tivelmar_deleted")));
    const qint64 ana = addStudents(db, students);
    QCOMPARE(runToolAsProgram({QStringLiteral("deleted")}).code, 0);
    QCOMPARE(runToolAsProgram({QStringLiteral("check")}).code, 0);
    deleteFirstStudent(db.databaseName());
    const ToolOutcome listed = runToolAsProgram({QStringLiteral("deleted")});
    QVERIFY2(listed.out.startsWith(QStringLiteral("Alunos, record %1, deleted ").arg(ana)),
             qPrintable(listed.out));
}

QTEST_GUILESS_MAIN(TestDeletedRecords)
#include "tst_deletedrecords.moc"
