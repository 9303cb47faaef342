// Backups when the database in use is a PostgreSQL server: taken while another desk posts,
// put back after a change, refused while a desk holds a record. On the throwaway test server
// (skipped without TIVELMAR_TEST_PG).

#include "app/dailybackup.h"
#include "backup/automaticbackup.h"
#include "backup/backuperror.h"
#include "backup/backupfolder.h"
#include "backup/backupstore.h"
#include "backup/pgsnapshotsource.h"
#include "backup/serverbackup.h"
#include "backuptest.h"
#include "boxanswerer.h"
#include "enginetestdatabase.h"
#include "ownsettings.h"
#include "sideconnection.h"
#include "testmain.h"

#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/tableschemas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::Helper;
using tivelmar::test::PgTestServer;
using tivelmar::test::runTool;
using tivelmar::test::SideConnection;
using tivelmar::test::ToolOutcome;

namespace {

// This name, extension included, is how a backup entry and a TTable name the table. The SQL sent
// to the server or run on a table file calls the same table Alunos, without the extension.
const QString students = QStringLiteral("Alunos.DB");

// A backup entry is a folder with one file per table, so a table's path is the entry's path joined
// with the file name.
QString fileIn(const BackupEntry &entry, const QString &fileName)
{
    return QDir(entry.path).filePath(fileName);
}

// Inserts students from to to, both included, in one statement. The code, the name and the start
// date all come from the same number: student 3 is 'Aluno 3', starting on 2025-01-04. The record
// key is left to the server, so code and key agree as long as the numbers follow on from the keys
// already given out, which the tests rely on when they look a student up by key.
void addStudents(EngineTestDatabase &db, int from, int to)
{
    db.exec(QStringLiteral("Alunos"),
            QStringLiteral(
                "INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\", \"DataInicioAluno\") "
                "SELECT x, 'Aluno ' || x, DATE '2025-01-01' + x FROM generate_series(?::int, ?::int) x"),
            {from, to});
}

// The tables of a file as its schema declares them, for comparing two files' layouts.
QString schemaOf(const QString &path)
{
    // The declarations are joined in name order, so the order in which tables and indexes were
    // made does not matter. SQLite leaves sql null for the indexes it makes by itself, and makes
    // sqlite_sequence on its own for tables with counted keys, so both are left out of the
    // comparison.
    SideConnection file(path);
    return file
        .scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master "
                               "WHERE sql IS NOT NULL AND name <> 'sqlite_sequence' ORDER BY name)"))
        .toString();
}

} // namespace

// Each test makes its own EngineTestDatabase, fills it through addStudents or addRow, and takes
// backups either in this process through BackupStore or by running the command tool. The results
// are then read from two sides: the backup's table files through SideConnection, and the server's
// tables through the test database. A function ending in _data supplies the rows for the test of
// the same name, which runs once for each row.
class TestPgBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void backupWhileAnotherDeskPostsIsConsistent();
    void dailyBackupIsTakenFromTheServer();
    void twoDesksStartingTheSameDayTakeOneBackup();
    void stoppedBackupLeavesNothingAndTheNextTakesANewMoment();
    void restoreAfterDeletingAStudentBringsItBack();
    void roundTripOfManyRecordsKeepsEveryValueAndIndex();
    void valuesNoFieldShowsAreListedAndKeptByBackupAndRestore();
    void backupReadsBackItsValuesAsARestoreWill_data();
    void backupReadsBackItsValuesAsARestoreWill();
    void restoreMakesTheTablesOfAnEmptyServer();
    void restoreIsRefusedWhileADeskHoldsARecord_data();
    void restoreIsRefusedWhileADeskHoldsARecord();
    void damagedBackupIsNeverPutOnTheServer();
    void restoreRefusedInItsLastTableChangesNoTable();

private:
    // Shared by all the tests: put in use once in initTestCase and emptied by init before each
    // test.
    test::OwnSettings m_settings;
};

void TestPgBackup::initTestCase()
{
    m_settings.use();
}

// Runs before each test and each data row. What one daily backup remembers of today would
// otherwise make the next one not due.
void TestPgBackup::init()
{
    test::OwnSettings::clear();
}

// Takes three backups while a helper program goes on adding students and entries, then checks that
// each copy shows a single moment of the server, that its files have the layout of new ones, and
// that the last copy opens as a database folder.
void TestPgBackup::backupWhileAnotherDeskPostsIsConsistent()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 3000);
    // One entry for each student to begin with, so that the two counts can later be compared
    // directly.
    db.exec(QStringLiteral("Presenca"),
            QStringLiteral("INSERT INTO \"Presenca\" (\"NomeAluno\") "
                           "SELECT 'Aluno ' || x FROM generate_series(1, 3000) x"));
    // The helper adds a student and then that student's entry, over and over. Waiting for its word
    // makes sure that posting has begun before the first backup.
    Helper poster({QStringLiteral("post-with-entries")});
    QVERIFY(poster.waitFor(QStringLiteral("posting")));

    // Small batches: the other desk commits many times while one table is read.
    PgSnapshotSource source(db.server()->connection(), 200);
    BackupStore store(backupfolder::location(db.databaseName()));
    QList<BackupEntry> taken;
    for (int i = 0; i < 3; ++i) {
        const int seen = db.rowCount(QStringLiteral("Alunos"));
        // Each backup starts after more than 20 further students have arrived, which proves that
        // the helper is still posting and that the copies are of different moments.
        QTRY_VERIFY_WITH_TIMEOUT(db.rowCount(QStringLiteral("Alunos")) > seen + 20, 30'000);
        taken.append(store.make(source, BackupKind::Manual));
    }
    // Posting ends before the checks, which concern the finished copies and need no more traffic.
    poster.kill();

    // A folder of newly made, empty table files serves as the model for the layout comparison
    // below.
    QTemporaryDir fresh;
    for (const TableSpec &spec : tableschemas::all())
        databasesetup::createTableFile(fresh.filePath(spec.fileName), spec);
    for (const BackupEntry &entry : std::as_const(taken)) {
        BackupStore::verify(entry);
        for (const TableSpec &spec : tableschemas::all()) // the layout 'tivelmar-db init' makes
            QCOMPARE(schemaOf(fileIn(entry, spec.fileName)), schemaOf(fresh.filePath(spec.fileName)));

        // One moment of the server: students 1 to N, each under its own name and key, and the
        // entries of the first N or N - 1 of them, whatever the other desk posted meanwhile.
        SideConnection alunos(fileIn(entry, students));
        const qint64 count = entry.rows(students);
        QVERIFY(count > 3000);
        // Keys are unique, so if count rows all have a key of at most count, the keys are 1 to
        // count without a gap. With 3100 rows of which one had key 3101, the query would find 3099
        // and the comparison would fail.
        QCOMPARE(alunos
                     .scalar(QStringLiteral("SELECT count(*) FROM Alunos WHERE CodigoAluno = tivelmar_key "
                                            "AND NomeAluno = 'Aluno ' || tivelmar_key AND tivelmar_key <= ?"),
                             {count})
                     .toLongLong(),
                 count);
        // 2025-01-01 plus 3 days is 2025-01-04, which the file holds as text in year-month-day
        // form.
        QCOMPARE(alunos.scalar(QStringLiteral("SELECT DataInicioAluno FROM Alunos WHERE tivelmar_key = 3"))
                     .toString(),
                 QStringLiteral("2025-01-04"));
        // The file's key counter may be ahead of the rows: a PostgreSQL sequence moves on as soon
        // as a key is drawn, even if the row is not yet committed. It must not be behind, or a new
        // record would get a key already in use.
        QVERIFY(alunos.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Alunos'"))
                    .toLongLong() >= count);
        const qint64 entries = entry.rows(QStringLiteral("Presenca.DB"));
        // The student and the entry are committed separately, so a moment between the two shows
        // one entry fewer: 3100 students go with 3100 or 3099 entries. Any other difference means
        // that the two tables were read at different moments.
        QVERIFY2(entries == count || entries == count - 1,
                 qPrintable(QStringLiteral("%1 students, %2 entries").arg(count).arg(entries)));
        SideConnection presenca(fileIn(entry, QStringLiteral("Presenca.DB")));
        // The newest entry must belong to the student of that number, so equal counts alone do not
        // pass.
        QCOMPARE(
            presenca
                .scalar(QStringLiteral("SELECT NomeAluno FROM Presenca ORDER BY tivelmar_key DESC LIMIT 1"))
                .toString(),
            QStringLiteral("Aluno %1").arg(entries));
    }
    // Later copies hold more students, so no backup reused the snapshot of an earlier one.
    QVERIFY(taken.last().rows(students) > taken.first().rows(students));

    // The copy opens as the program opens a database folder.
    qunsetenv("TIVELMAR_DATABASE");
    // The variable is taken away first and the session reset after it, so that the table below is
    // opened from the backup's folder and not through the session with the server.
    EngineSession::reset();
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(taken.last().path);
    table.setTableName(students);
    table.setIndexName(QStringLiteral("IndexCodigoAluno"));
    table.open();
    // In the order of the code's index the last record has the highest code, which equals the
    // number of students since the codes run from 1 without a gap.
    table.last();
    QCOMPARE(table.fieldByName(QStringLiteral("CodigoAluno"))->value().toLongLong(),
             taken.last().rows(students));
    QCOMPARE(table.fieldByName(QStringLiteral("NomeAluno"))->value().toString(),
             QStringLiteral("Aluno %1").arg(taken.last().rows(students)));
}

// Runs the daily backup as the program does, through its finished signal, and looks for the result
// in the usual backup folder.
void TestPgBackup::dailyBackupIsTakenFromTheServer()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 25);
    test::BoxAnswerer answerer;
    DailyBackup backup(0, db.databaseName());
    // The spy is connected before wait() runs the event loop, so the signal that arrives there is
    // recorded. Its first argument is the kind of outcome.
    QSignalSpy finished(&backup, &DailyBackup::finished);
    QVERIFY(finished.wait(30'000));
    QCOMPARE(finished.first().first().value<AutomaticBackup::Outcome::Kind>(),
             AutomaticBackup::Outcome::Kind::Made);
    // A backup that succeeds shows the user no message box.
    QVERIFY(!answerer.answered());
    // Beside the database folder, as on one computer (the folder itself need not exist).
    const QList<BackupEntry> entries = BackupStore(backupfolder::location(db.databaseName())).list();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().rows(students), 25);
    QCOMPARE(entries.first().rows(QStringLiteral("Instrutores.DB")), 0);
}

// The claim on the day is kept on the server, so desks with separate backup folders still agree on
// who takes the day's backup. The test goes through a claim held, a claim given up and a claim
// fulfilled.
void TestPgBackup::twoDesksStartingTheSameDayTakeOneBackup()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 25);
    // Each desk keeps its backups in its own folder.
    const QByteArray firstDesk = qgetenv("TIVELMAR_ROOT");
    QTemporaryDir secondDesk;
    // Runs the automatic backup as a desk whose root folder is the one given. The variable stays
    // changed after the call, so later lookups of the backup folder are for the desk that ran
    // last.
    const auto atDesk = [&](const QByteArray &root) {
        qputenv("TIVELMAR_ROOT", root);
        return AutomaticBackup(db.databaseName()).runIfDue().kind;
    };
    {
        // While one desk takes the day's backup, another starting then takes none.
        const std::unique_ptr<DailyBackupClaim> taking =
            servermodule::backup().claimDay(db.server()->connection(), QDate::currentDate());
        // The claim lasts as long as this object. It is destroyed at the end of the block, before
        // the first desk tries.
        QVERIFY(taking);
        QCOMPARE(atDesk(secondDesk.path().toLocal8Bit()), AutomaticBackup::Outcome::Kind::NotDue);
        // A second claim on the same day gives null while the first is held, even when asked for
        // over the same connection settings.
        QVERIFY(!servermodule::backup().claimDay(db.server()->connection(), QDate::currentDate()));
    } // it gave up without a backup made: the day is free again
    QCOMPARE(atDesk(firstDesk), AutomaticBackup::Outcome::Kind::Made);
    QCOMPARE(atDesk(secondDesk.path().toLocal8Bit()), AutomaticBackup::Outcome::Kind::NotDue);
    // The root is still that of the second desk here, so this shows that the refused desk wrote no
    // backup of its own. The first desk's root is put back before its single backup is counted.
    QVERIFY(BackupStore(backupfolder::location(db.databaseName())).list().isEmpty());
    qputenv("TIVELMAR_ROOT", firstDesk);
    QCOMPARE(BackupStore(backupfolder::location(db.databaseName())).list().size(), 1);
    // One row for the day, made by the desk that took the backup; neither the abandoned claim nor
    // the refused desk left another.
    QCOMPARE(db.server()->scalar(QStringLiteral("SELECT count(*) FROM tivelmar_daily_backups")).toInt(), 1);
}

// Stops a backup from within its own progress report, then uses the same store and source again,
// to show that neither is left in a state that spoils the next backup.
void TestPgBackup::stoppedBackupLeavesNothingAndTheNextTakesANewMoment()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 500);
    const QString folder = backupfolder::location(db.databaseName());
    BackupStore store(folder);
    // Batches of 50 for 500 students, so the table takes many reads and the stop comes while there
    // is still work to do.
    PgSnapshotSource source(db.server()->connection(), 50);
    std::stop_source stop;
    // The progress callback asks for the stop at its first call. The backup notices it through the
    // token and ends by throwing EBackupStopped, so no entry is returned.
    QVERIFY_THROWS_EXCEPTION(EBackupStopped, store.make(source, BackupKind::Automatic, stop.get_token(),
                                                        [&stop](const QString &) { stop.request_stop(); }));
    // The partly written backup has been removed, not just left out of the list.
    QVERIFY(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The same source again: a snapshot of the server as it is now, not as it was.
    addStudents(db, 501, 510);
    const BackupEntry entry = store.make(source, BackupKind::Manual);
    // 500 students and the 10 added since. A snapshot kept from the stopped attempt would give
    // 500.
    QCOMPARE(entry.rows(students), 510);
    QCOMPARE(store.list().size(), 1);
}

void TestPgBackup::roundTripOfManyRecordsKeepsEveryValueAndIndex()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    // More records than go to the file or the server at a time, and values that a text stream
    // could change: its own marks (tab, newline, backslash, \N), blanks, extreme numbers.
    addStudents(db, 1, 12345);
    // One character of two bytes in UTF-8 and four beyond the first 65536 code points, which take
    // four bytes there and two units each in a QString. A copy that counts or cuts by units would
    // damage them.
    QString planes;
    for (const char32_t c : {U'\u00e7', U'\U0001f600', U'\U00020000', U'\U00030000', U'\U0010fffd'})
        planes += QString::fromUcs4(&c, 1);
    const QVariantList texts{QStringLiteral("a\tb\nc\\d\re"), QStringLiteral("\\N"), QString(), planes};
    // (No -0: a backup is a set of table files, which keep a zero without its sign.)
    const QVariantList numbers{1e308, 9007199254740993.0, 5e-324, QVariant()};
    // Changes the records 7, 107, 207 and so on to 1907. Both lists have four values and are
    // stepped through together, so i = 5 gives record 507 the second text and the second number,
    // and i = 3 gives record 307 the last text and an empty number.
    for (int i = 0; i < 20; ++i)
        db.exec(QStringLiteral("Alunos"),
                QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = ?, \"PesoAluno\" = ?, "
                               "\"DataInicioAluno\" = NULL WHERE \"CodigoAluno\" = ?"),
                {texts.at(i % texts.size()), numbers.at(i % numbers.size()), 100 * i + 7});
    PgTestServer &server = *db.server();
    // Turns the whole table into one short value: the number of rows and a hash over each row's
    // text in key order. In a row's text an empty field and an empty string look different, so a
    // mix-up of the two changes the hash as well.
    const QString fingerprint =
        QStringLiteral("SELECT count(*) || ':' || md5(string_agg(t::text, '|' ORDER BY tivelmar_key)) "
                       "FROM \"Alunos\" t");
    const QString before = server.scalar(fingerprint).toString();
    QVERIFY(before.startsWith(QStringLiteral("12345:")));
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const BackupStore store(backupfolder::location(db.databaseName()));
    // If the list were empty, value(0) would give a blank entry and the next check would fail,
    // where first() would be undefined.
    const BackupEntry backup = store.list().value(0);
    QCOMPARE(backup.rows(students), 12345);

    // Most rows are deleted and the rest altered, so the restore has to bring rows back and also
    // undo changes in rows that still exist.
    db.exec(QStringLiteral("Alunos"), QStringLiteral("DELETE FROM \"Alunos\" WHERE \"CodigoAluno\" > 100"));
    db.exec(QStringLiteral("Alunos"), QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'changed'"));
    // Without a real difference here, the equal fingerprints after the restore would prove
    // nothing.
    QVERIFY(server.scalar(fingerprint).toString() != before);
    const ToolOutcome restored = runTool({QStringLiteral("restore"), backup.name});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QCOMPARE(server.scalar(fingerprint).toString(), before);
    // The index was made again, and the planner may use it.
    QCOMPARE(server
                 .scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = 'Alunos' AND "
                                        "indexname = 'IndexCodigoAluno'"))
                 .toInt(),
             1);
    // The name has double quotes inside the literal because the cast to regclass turns an unquoted
    // name into lower case.
    QCOMPARE(server
                 .scalar(QStringLiteral("SELECT indisvalid FROM pg_index WHERE indexrelid = "
                                        "'\"IndexCodigoAluno\"'::regclass"))
                 .toBool(),
             true);
}

// Such values are reported by check and export, which both end with code 1, yet a backup followed
// by a restore must carry them unchanged. The table's fingerprint before and after decides it.
void TestPgBackup::valuesNoFieldShowsAreListedAndKeptByBackupAndRestore()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 4);
    // Written by another tool: days without end, numbers that are no numbers.
    db.exec(
        QStringLiteral("Alunos"),
        QStringLiteral("UPDATE \"Alunos\" SET \"DataInicioAluno\" = 'infinity' WHERE \"CodigoAluno\" = 1"));
    db.exec(QStringLiteral("Alunos"),
            QStringLiteral("UPDATE \"Alunos\" SET \"DataInicioAluno\" = '-infinity', \"PesoAluno\" = 'NaN' "
                           "WHERE \"CodigoAluno\" = 2"));
    db.exec(QStringLiteral("Alunos"),
            QStringLiteral("UPDATE \"Alunos\" SET \"PesoAluno\" = 'Infinity', "
                           "\"AlturaAluno\" = '-Infinity' WHERE \"CodigoAluno\" = 3"));
    PgTestServer &server = *db.server();
    const QString fingerprint =
        QStringLiteral("SELECT md5(string_agg(t::text, '|' ORDER BY tivelmar_key)) FROM \"Alunos\" t");
    const QString before = server.scalar(fingerprint).toString();

    const ToolOutcome checked = runTool({QStringLiteral("check")});
    QCOMPARE(checked.code, 1);
    // One line for each of the five odd values set above, naming the field and what it holds.
    for (const QString &line :
         {QStringLiteral("field DataInicioAluno: the date field holds 'infinity', which is no date"),
          QStringLiteral("field DataInicioAluno: the date field holds '-infinity', which is no date"),
          QStringLiteral("field PesoAluno: the number field holds NaN"),
          QStringLiteral("field PesoAluno: the number field holds Infinity"),
          QStringLiteral("field AlturaAluno: the number field holds -Infinity")})
        QVERIFY2(checked.err.contains(line), qPrintable(checked.err));
    const ToolOutcome exported = runTool({QStringLiteral("export"), QStringLiteral("Alunos")});
    QCOMPARE(exported.code, 1);
    QVERIFY2(exported.err.contains(QStringLiteral("the number field holds NaN")), qPrintable(exported.err));
    QVERIFY2(exported.err.contains(QStringLiteral("'infinity', which is no date")), qPrintable(exported.err));

    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    QVERIFY2(!made.out.contains(QStringLiteral("Note")), qPrintable(made.out)); // a restore keeps them too
    const BackupEntry backup = BackupStore(backupfolder::location(db.databaseName())).list().value(0);
    // Overwrites the three fields in all the rows, so none of the odd values can still be there
    // unless the restore wrote it.
    db.exec(QStringLiteral("Alunos"), QStringLiteral("UPDATE \"Alunos\" SET \"PesoAluno\" = 1, "
                                                     "\"AlturaAluno\" = 1, \"DataInicioAluno\" = NULL"));
    const ToolOutcome restored = runTool({QStringLiteral("restore"), backup.name});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QCOMPARE(server.scalar(fingerprint).toString(), before);
}

// Each row has either a refusal, when the backup must fail, or a note, when it is made but a
// restore would alter the value.
void TestPgBackup::backupReadsBackItsValuesAsARestoreWill_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("refusal"); // empty: the backup is made
    QTest::addColumn<QString>("note");
    // Days the server's date field takes and a restore does not put back as they are.
    QTest::newRow("after the year 9999")
        << "10000-03-01"
        << "holds in DataInicioAluno the value '10000-03-01', which is not a date"
        << "";
    QTest::newRow("before Christ") << "2020-03-01 BC"
                                   << ""
                                   << "holds in DataInicioAluno '2020-03-01 BC', put back as '2020-03-01'";
}

// A backup reads its own values as a restore would. The sound backup made first gives the refused
// case something to restore afterwards, and shows that a failed attempt leaves earlier backups
// alone.
void TestPgBackup::backupReadsBackItsValuesAsARestoreWill()
{
    QFETCH(QString, date);
    QFETCH(QString, refusal);
    QFETCH(QString, note);
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 6);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const QString folder = backupfolder::location(db.databaseName());
    const BackupEntry sound = BackupStore(folder).list().value(0);
    db.exec(QStringLiteral("Alunos"),
            QStringLiteral("UPDATE \"Alunos\" SET \"DataInicioAluno\" = ?::date WHERE \"CodigoAluno\" = 4"),
            {date});

    const ToolOutcome made = runTool({QStringLiteral("backup")});
    // Read after the second attempt, so it has two entries if that backup was made and one if it
    // was refused.
    const QList<BackupEntry> listed = BackupStore(folder).list();
    if (!refusal.isEmpty()) {
        // Not made, since a restore of it would be refused: nothing of it is left or listed.
        QCOMPARE(made.code, 1);
        QVERIFY2(made.err.contains(QStringLiteral("The backup was not made, as a restore would refuse it")) &&
                     made.err.contains(refusal),
                 qPrintable(made.err));
        // Hidden folders are included, so an unfinished backup under a hidden name would be found
        // too.
        QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{sound.name});
        AutomaticBackup daily(db.databaseName());
        // The automatic backup meets the same value and fails for the same reason, with the
        // refusal passed on in its message.
        const AutomaticBackup::Outcome outcome = daily.runIfDue();
        QCOMPARE(outcome.kind, AutomaticBackup::Outcome::Kind::Failed);
        QVERIFY2(outcome.message.contains(refusal), qPrintable(outcome.message));
        QCOMPARE(BackupStore(folder).list().size(), 1);
        // The tables a restore replaces are kept whatever they hold, the refusal noted.
        const ToolOutcome restored = runTool({QStringLiteral("restore"), sound.name});
        QVERIFY2(restored.code == 0, qPrintable(restored.err));
        // The list runs from oldest to newest, so the last entry is the one the restore has just
        // made of the rows it replaced.
        const BackupEntry kept = BackupStore(folder).list().last();
        QCOMPARE(kept.kind, BackupKind::BeforeRestore);
        QVERIFY2(kept.table(students)->notes.join(u'\n').contains(refusal),
                 qPrintable(kept.table(students)->notes.join(u'\n')));
        return;
    }
    // Made, and what a restore would change is told and kept in the manifest.
    QVERIFY2(made.code == 0, qPrintable(made.err));
    QVERIFY2(
        made.out.contains(QStringLiteral("Note: Alunos.DB: a restore puts 1 value(s) back otherwise than "
                                         "they are stored, the first: the record ")) &&
            made.out.contains(note),
        qPrintable(made.out));
    QCOMPARE(listed.size(), 2);
    // The note stays with the table it concerns: the instructors' table, which has no such value,
    // has none.
    QVERIFY(listed.last().table(students)->notes.value(0).contains(note));
    QVERIFY(listed.last().table(QStringLiteral("Instrutores.DB"))->notes.isEmpty());
    const ToolOutcome restored = runTool({QStringLiteral("restore"), listed.last().name});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
}

// Follows the keys throughout: 1 to 3 are students, 4 is spent before the backup, 5 is given out
// after it, and 6 must be the next one after the restore.
void TestPgBackup::restoreAfterDeletingAStudentBringsItBack()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 3);
    // Values that a careless copy would change: marks of quoting and of arrays, a blank beside an
    // empty text, a number that is not short in binary.
    const QString tricky = QStringLiteral("O'Brien \"Zé\", {a\\b}\nNULL;");
    // 0.1 + 0.2 is stored as 0.30000000000000004 and 1e15 + 1 needs sixteen digits, so a copy
    // through a shortened number would differ. The word NULL as a text and the empty text must not
    // come back as empty fields.
    db.exec(QStringLiteral("Alunos"),
            QStringLiteral(
                "UPDATE \"Alunos\" SET \"NomeAluno\" = ?, \"Complemento\" = '', \"Bairro\" = 'NULL', "
                "\"PesoAluno\" = 0.1::float8 + 0.2::float8, \"Cep\" = 1e15 + 1 WHERE \"CodigoAluno\" = 1"),
            {tricky});
    // A student given a key and deleted again before the backup: its key is given out for good.
    db.addRow(QStringLiteral("Alunos"), {{QStringLiteral("NomeAluno"), QStringLiteral("Gone")}});
    db.exec(QStringLiteral("Alunos"), QStringLiteral("DELETE FROM \"Alunos\" WHERE \"NomeAluno\" = 'Gone'"));
    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QCOMPARE(made.code, 0);
    const BackupStore store(backupfolder::location(db.databaseName()));
    const BackupEntry backup = store.list().value(0);
    QCOMPARE(backup.rows(students), 3);
    // The counter is 4 although the highest key in the file is 3, so the file remembers the
    // deleted student's key.
    QCOMPARE(SideConnection(fileIn(backup, students))
                 .scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Alunos'"))
                 .toLongLong(),
             4);

    // A desk has the students open while one is deleted and the backup put back.
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(db.databaseName());
    table.setTableName(students);
    table.open();
    db.exec(QStringLiteral("Alunos"), QStringLiteral("DELETE FROM \"Alunos\" WHERE \"CodigoAluno\" = 2"));
    const qint64 posted =
        db.addRow(QStringLiteral("Alunos"), {{QStringLiteral("NomeAluno"), QStringLiteral("Nova")}});
    // Key 4 was used by the deleted student, so this one gets 5. The table now holds the keys 1, 3
    // and 5.
    QCOMPARE(posted, 5);
    QCOMPARE(db.rowCount(QStringLiteral("Alunos")), 3);

    const ToolOutcome restored = runTool({QStringLiteral("restore"), backup.name});
    QCOMPARE(restored.code, 0);
    // The two figures are the rows replaced and the rows put back. Both are 3, although they are
    // not the same three records.
    QVERIFY2(restored.out.contains(QRegularExpression(QStringLiteral("Alunos.DB +3 +3\n"))),
             qPrintable(restored.out));
    QCOMPARE(db.rowCount(QStringLiteral("Alunos")), 3);
    QCOMPARE(db.value(QStringLiteral("Alunos"), 2, QStringLiteral("NomeAluno")).toString(),
             QStringLiteral("Aluno 2"));
    QCOMPARE(db.value(QStringLiteral("Alunos"), 2, QStringLiteral("DataInicioAluno")).toString(),
             QStringLiteral("2025-01-03"));
    // An invalid value means that there is no such record: student 5 came after the backup and is
    // gone from the table.
    QVERIFY(!db.value(QStringLiteral("Alunos"), 5, QStringLiteral("NomeAluno")).isValid());
    QCOMPARE(db.value(QStringLiteral("Alunos"), 1, QStringLiteral("NomeAluno")).toString(), tricky);
    QVERIFY(db.value(QStringLiteral("Alunos"), 1, QStringLiteral("Complemento")).toString().isEmpty());
    // The empty text of student 1 is still a text, while student 2, who never had one, still has
    // an empty field.
    QVERIFY(!db.value(QStringLiteral("Alunos"), 1, QStringLiteral("Complemento")).isNull());
    QVERIFY(db.value(QStringLiteral("Alunos"), 2, QStringLiteral("Complemento")).isNull());
    QCOMPARE(db.value(QStringLiteral("Alunos"), 1, QStringLiteral("Bairro")).toString(),
             QStringLiteral("NULL"));
    QCOMPARE(db.value(QStringLiteral("Alunos"), 1, QStringLiteral("PesoAluno")).toDouble(), 0.1 + 0.2);
    QCOMPARE(db.value(QStringLiteral("Alunos"), 1, QStringLiteral("Cep")).toDouble(), 1e15 + 1);
    // The table opened before the restore stays usable: after a refresh its second record is
    // student 2 again, where it would otherwise be student 3.
    table.refresh();
    table.first();
    table.next();
    QCOMPARE(table.fieldByName(QStringLiteral("NomeAluno"))->value().toString(), QStringLiteral("Aluno 2"));

    // Keys given out since the backup are not given out again.
    QCOMPARE(db.addRow(QStringLiteral("Alunos"), {{QStringLiteral("NomeAluno"), QStringLiteral("Outra")}}),
             6);

    // The rows it replaced are a backup of their own, listed and restorable.
    const QList<BackupEntry> entries = store.list();
    // The backup asked for, and the one the restore made by itself.
    QCOMPARE(entries.size(), 2);
    const BackupEntry &kept = entries.last();
    QCOMPARE(kept.kind, BackupKind::BeforeRestore);
    QCOMPARE(kept.rows(students), 3);
    QVERIFY(restored.out.contains(kept.name));
    BackupStore::verify(kept);
    // Student 5 exists nowhere but in this copy now, so it shows that the rows were saved as they
    // stood just before being replaced.
    QCOMPARE(SideConnection(fileIn(kept, students))
                 .scalar(QStringLiteral("SELECT NomeAluno FROM Alunos WHERE tivelmar_key = 5"))
                 .toString(),
             QStringLiteral("Nova"));
    QVERIFY(runTool({QStringLiteral("backups")}).out.contains(QStringLiteral("kept before a restore")));
}

void TestPgBackup::restoreMakesTheTablesOfAnEmptyServer()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 4);
    // Uses up key 4, so that the backup's counter is ahead of its highest remaining key.
    db.exec(QStringLiteral("Alunos"), QStringLiteral("DELETE FROM \"Alunos\" WHERE \"CodigoAluno\" = 4"));
    db.addRow(QStringLiteral("Instrutores"), {{QStringLiteral("NomeInstrutor"), QStringLiteral("Sensei")}});
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const BackupStore store(backupfolder::location(db.databaseName()));
    const QString name = store.list().value(0).name;
    // A new database on the server (the old one lost, or another server).
    db.exec(
        QStringLiteral("Alunos"),
        QStringLiteral("DROP TABLE \"Alunos\", \"Instrutores\", \"Presenca\", \"Faixas\", \"Graduacoes\""));

    const ToolOutcome restored = runTool({QStringLiteral("restore"), name});
    QCOMPARE(restored.code, 0);
    // A dash stands in place of the old row count because the table did not exist; 3 rows were put
    // back.
    QVERIFY2(restored.out.contains(QRegularExpression(QStringLiteral("Alunos.DB +- +3\n"))),
             qPrintable(restored.out));
    QCOMPARE(db.rowCount(QStringLiteral("Alunos")), 3);
    QCOMPARE(db.value(QStringLiteral("Instrutores"), 1, QStringLiteral("NomeInstrutor")).toString(),
             QStringLiteral("Sensei"));
    QCOMPARE(store.list().size(), 1); // there was nothing to keep
    // The server's keys go on after the backup's, the deleted student's included.
    QCOMPARE(db.addRow(QStringLiteral("Alunos"), {{QStringLiteral("NomeAluno"), QStringLiteral("Nova")}}), 5);
    // The check finds nothing amiss in the tables that the restore had to make anew.
    QCOMPARE(runTool({QStringLiteral("check")}).code, 0);
}

// Each word is passed to the helper program as its command, so the two rows cover a lock on an
// existing record and one for a record not yet posted.
void TestPgBackup::restoreIsRefusedWhileADeskHoldsARecord_data()
{
    QTest::addColumn<QString>("held");
    QTest::newRow("a record in edit") << "edit";
    QTest::newRow("a pending insert") << "insert";
}

void TestPgBackup::restoreIsRefusedWhileADeskHoldsARecord()
{
    QFETCH(QString, held);
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 3);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const BackupStore store(backupfolder::location(db.databaseName()));
    const QString name = store.list().value(0).name;
    // Makes the two outcomes tell apart: 2 students as long as the restore is refused, 3 once it
    // has gone through.
    db.exec(QStringLiteral("Alunos"), QStringLiteral("DELETE FROM \"Alunos\" WHERE \"CodigoAluno\" = 3"));

    Helper desk({held});
    // The restore must not start before the helper really holds its record, or it could succeed.
    QVERIFY(desk.waitFor(held == u"edit" ? QStringLiteral("editing") : QStringLiteral("inserting")));
    const ToolOutcome refused = runTool({QStringLiteral("restore"), name});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(
                 QStringLiteral("Restore refused: a record of Alunos.DB is being edited or inserted")),
             qPrintable(refused.err));
    QCOMPARE(db.rowCount(QStringLiteral("Alunos")), 2);
    QCOMPARE(store.list().size(), 1); // nothing kept either: nothing was replaced

    // The desk's program ends; the server drops its locks with its session.
    desk.kill();
    // The server may take a moment to notice that the session has ended, so the restore is tried
    // again for up to ten seconds. Running it more than once does no harm, as each run puts the
    // same 3 students back.
    QTRY_COMPARE_WITH_TIMEOUT(runTool({QStringLiteral("restore"), name}).code, 0, 10'000);
    QCOMPARE(db.rowCount(QStringLiteral("Alunos")), 3);
}

// Changes one byte inside a table file and expects the restore to stop at its check of the file,
// before it touches the server or keeps a copy of the present rows.
void TestPgBackup::damagedBackupIsNeverPutOnTheServer()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 40);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const BackupStore store(backupfolder::location(db.databaseName()));
    const BackupEntry entry = store.list().value(0);
    db.exec(QStringLiteral("Alunos"), QStringLiteral("DELETE FROM \"Alunos\" WHERE \"CodigoAluno\" > 10"));

    QFile file(fileIn(entry, students));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 at = file.readAll().indexOf("Aluno 17");
    QVERIFY(at > 0);
    // "Aluno " is six characters long, so the byte written over is the 1 of 17 and the name
    // becomes 'Aluno 97'. The file keeps its size and can still be read as a database; the
    // difference shows in its checksum.
    file.seek(at + 6);
    file.write("9");
    // Closing writes the change out, so the tool finds it when it reads the file.
    file.close();

    const ToolOutcome restored = runTool({QStringLiteral("restore"), entry.name});
    QCOMPARE(restored.code, 1);
    QVERIFY2(restored.err.contains(QStringLiteral("Alunos.DB has changed since it was written")),
             qPrintable(restored.err));
    // Still the 10 students left by the deletion, not the 40 of the backup.
    QCOMPARE(db.rowCount(QStringLiteral("Alunos")), 10);
    QCOMPARE(store.list().size(), 1);
}

// Shows that a restore is all or nothing: an error found after the students' table has been
// replaced must undo that replacement too.
void TestPgBackup::restoreRefusedInItsLastTableChangesNoTable()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, 1, 30);
    db.addRow(QStringLiteral("Instrutores"), {{QStringLiteral("NomeInstrutor"), QStringLiteral("Sensei")}});
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const BackupEntry entry = BackupStore(backupfolder::location(db.databaseName())).list().value(0);
    // The instructors' file of the backup, changed by another tool and its manifest made to match:
    // a number field holds a text the server cannot take, found only while the tables go back.
    const QString file = fileIn(entry, QStringLiteral("Instrutores.DB"));
    {
        // SQLite accepts a text in this number column, which PostgreSQL does not. The connection
        // is closed at the end of the block, so that the bytes read for the manifest below are the
        // final ones.
        SideConnection doctored(file, SqliteConnection::Mode::ReadWrite);
        QVERIFY(doctored.exec(QStringLiteral("UPDATE Instrutores SET DanInstrutor = 'dez'")));
    }
    QFile manifestFile(QDir(entry.path).filePath(BackupStore::manifestFileName()));
    QVERIFY(manifestFile.open(QIODevice::ReadOnly));
    QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    manifestFile.close();
    QJsonArray tables = manifest.value(u"tables").toArray();
    // Finds the entry for the changed file and gives it the file's present size and hash. Without
    // this the restore would stop at the check of the files and never reach the server's tables.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        QJsonObject table = tables.at(i).toObject();
        if (table.value(u"file").toString() != u"Instrutores.DB")
            continue;
        QFile content(file);
        QVERIFY(content.open(QIODevice::ReadOnly));
        const QByteArray bytes = content.readAll();
        table.insert(QStringLiteral("bytes"), double(bytes.size()));
        table.insert(
            QStringLiteral("blake2b"),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex()));
        // The object taken from the array is a copy, so it has to be put back in its place, and
        // the array likewise into the manifest after the loop.
        tables.replace(i, table);
    }
    manifest.insert(QStringLiteral("tables"), tables);
    // Truncate empties the file first, so that no tail of the old text remains if the new one is
    // shorter.
    QVERIFY(manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    manifestFile.write(QJsonDocument(manifest).toJson());
    manifestFile.close();
    // Leaves 10 students against 30 in the backup, so a half-finished restore would show in the
    // count.
    db.exec(QStringLiteral("Alunos"), QStringLiteral("DELETE FROM \"Alunos\" WHERE \"CodigoAluno\" > 10"));

    const ToolOutcome refused = runTool({QStringLiteral("restore"), entry.name});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("Instrutores.DB could not be put back on the server")) &&
                 refused.err.contains(QStringLiteral("nothing was changed")),
             qPrintable(refused.err));
    // The students' table, replaced first in the restore, is as it was.
    QCOMPARE(db.rowCount(QStringLiteral("Alunos")), 10);
}

TIVELMAR_TEST_MAIN(TestPgBackup)
#include "tst_pgbackup.moc"
