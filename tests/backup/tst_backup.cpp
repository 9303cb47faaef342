/*
 * Tests backups from making to restoring: consistency beside a writing program, rotation,
 * refusals, leftovers, full or read-only disks and file modes. A test usually fills a
 * TestDatabase, runs the tool through runTool or uses BackupStore directly, and then reads the
 * folder, the listed entries and the live tables. Where another program must hold, write or die,
 * Helper runs one, and its printed line tells that it has reached the state wanted. Clocks are
 * passed in as functions, so that a year of backups needs no waiting. Settings are cleared before
 * each test, as the backup folder's place is read from them.
 */
#include "app/dailybackup.h"
#include "backup/automaticbackup.h"
#include "backup/backuperror.h"
#include "backup/backupfolder.h"
#include "backup/backupleftovers.h"
#include "backup/backuprestore.h"
#include "backup/backuprotation.h"
#include "backup/backupstore.h"
#include "backup/tablesnapshot.h"
#include "backuptest.h"
#include "boxanswerer.h"
#include "ownsettings.h"
#include "sideconnection.h"
#include "testdatabase.h"
#include "testmain.h"

#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/sqlite/tablefilecheck.h"
#include "storage/filecolumn.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::Helper;
using tivelmar::test::runTool;
using tivelmar::test::TestDatabase;
using tivelmar::test::ToolOutcome;

namespace {

// The same file name is used for the live table, for its copy inside a backup and for its entry in
// the manifest.
const QString students = QStringLiteral("Alunos.DB");

// The default place, beside the database folder and not in it, so that removing the database
// folder leaves the backups.
QString backupsOf(const TestDatabase &db)
{
    return QDir(db.root()).filePath(QStringLiteral("D/Dirizazuvize/Backups"));
}

// Both ends are included: 1 to 3 adds three students. The name carries the code, so a record can
// be told by either.
void addStudents(TestDatabase &db, int from, int to)
{
    for (int code = from; code <= to; ++code)
        db.addRow(students, {{QStringLiteral("CodigoAluno"), code},
                             {QStringLiteral("NomeAluno"), QStringLiteral("Aluno %1").arg(code)}});
}

// Many students in one transaction (addRow opens a connection per row).
void fillStudents(TestDatabase &db, int count)
{
    // The recursive query counts from 1 to the bound number. The 60 stars in Complemento make each
    // record longer, so that the file has many pages to copy.
    db.exec(students,
            QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                           "INSERT INTO Alunos (CodigoAluno, NomeAluno, Complemento) "
                           "SELECT x, 'Aluno ' || x, printf('%.60c', '*') FROM n"),
            {count});
}

// The folders without the hidden ones, by name. Names start with the date and time, so this is
// also the order in time. An unfinished ".partial" folder is included, and a folder that does not
// exist gives an empty list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Hidden ones too: a restore's staging folder, a deletion half done.
QStringList allEntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList names(const QList<BackupEntry> &entries)
{
    QStringList result;
    for (const BackupEntry &entry : entries)
        result.append(entry.name);
    return result;
}

// Makes a backup as if the clock stood at the given moment, which decides its name and its place
// in the rotation. It does not rotate, so a series can be laid down without losing its older ones.
BackupEntry backupAt(TestDatabase &db, const QDateTime &when, BackupKind kind = BackupKind::Manual)
{
    BackupStore store(backupsOf(db), [when] { return when; });
    SqliteSnapshotSource source(db.folder());
    return store.make(source, kind);
}

unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Keeps the permission bits and the set-group-ID bit, which the shared folder's 02770 needs. A
    // path that cannot be read gives 0, which matches none of the expected modes.
    return unsigned(info.st_mode) & 07777;
}

// Leftovers as operations killed at their worst moments leave them.
void leaveLeftovers(const QString &folder, const QString &someBackup)
{
    // Three kinds of unfinished folder, each with a junk table file. Two names begin with a dot,
    // so only allEntriesOf shows them.
    for (const QString &name :
         {QStringLiteral(".restore-Ab12Cd"), QStringLiteral("2026-01-02_03-04-05.partial"),
          QStringLiteral(".removing-2026-01-01_00-00-00")}) {
        QDir(folder).mkpath(name);
        QFile junk(QDir(folder).filePath(name + QStringLiteral("/Alunos.DB")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    // A deletion stopped after the tables: only the manifest is left.
    const QString manifestOnly = QDir(folder).filePath(QStringLiteral("2026-01-03_00-00-00"));
    QDir(folder).mkpath(QStringLiteral("2026-01-03_00-00-00"));
    // A real manifest is copied, so the folder is found incomplete by its missing tables and not
    // by a manifest that cannot be read.
    QVERIFY(QFile::copy(QDir(QDir(folder).filePath(someBackup)).filePath(BackupStore::manifestFileName()),
                        QDir(manifestOnly).filePath(BackupStore::manifestFileName())));
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void backupWhileAnotherProgramPostsIsConsistent();
    void backupFolderIsBesideTheDatabaseUnlessTheSettingSaysOtherwise();
    void rotationOverAYearKeepsTheDailyWeeklyAndMonthlyBackups();
    void copiesKeptBeforeARestoreStayAWeekThenAreThinned_data();
    void copiesKeptBeforeARestoreStayAWeekThenAreThinned();
    void backupKilledHalfwayLeavesNothingListed();
    void stoppedBackupLeavesNothingBehind();
    void closingTheProgramAbandonsTheDailyBackup();
    void dailyBackupIsTakenOnceADay();
    void unwritableBackupFolderIsReportedOnce();
    void backupCountsItsRecordsInWords_data();
    void backupCountsItsRecordsInWords();
    void listingAFolderNamedByHandThatIsNoneSaysSo_data();
    void listingAFolderNamedByHandThatIsNoneSaysSo();
    void restoreAfterDeletingAStudentBringsItBack();
    void restoreOverADamagedFileKeepsItAsFound();
    void backupAndRestoreKeepEveryValueAsStored_data();
    void backupAndRestoreKeepEveryValueAsStored();
    void restoreMakesADeletedDatabaseFolderAgain();
    void restoreKilledAtAnyStepLeavesOneBackupsState();
    void restoreIsRefusedWhileARecordIsHeld_data();
    void restoreIsRefusedWhileARecordIsHeld();
    void damagedBackupIsNeverRestored_data();
    void damagedBackupIsNeverRestored();
    void backupTheProgramCannotOpenIsRefused_data();
    void backupTheProgramCannotOpenIsRefused();
    void backupARestoreWouldRefuseIsNotMade_data();
    void backupARestoreWouldRefuseIsNotMade();
    void backupsOfTheLastDayAreAllKept();
    void backupDatedAheadIsKeptAndNamedWithoutChangingTheRest();
    void leftoversOfDeadOperationsGoButNotThoseOfARunningOne();
    void fullDiskIsNamed_data();
    void fullDiskIsNamed();
    void aFolderThatCannotBeWrittenSaysWhy_data();
    void aFolderThatCannotBeWrittenSaysWhy();
    void recordsAreMadePrivateUnderAnOpenUmask_data();
    void recordsAreMadePrivateUnderAnOpenUmask();

private:
    // A member, so that it lasts as long as the test object: use() is called once, before the
    // first test.
    test::OwnSettings m_settings;
};

void TestBackup::initTestCase()
{
    m_settings.use();
}

void TestBackup::init()
{
    // Runs before each test and each data row, so that a backup folder set by one is not used by
    // the next.
    test::OwnSettings::clear();
}

void TestBackup::backupWhileAnotherProgramPostsIsConsistent()
{
    TestDatabase db;
    // Enough pages that a copy taking four at a time needs many steps, with room for the other
    // program to commit between them.
    fillStudents(db, 3000);
    Helper poster({QStringLiteral("post")});
    // The helper says this after its first post, so writing has begun before the first copy does.
    QVERIFY(poster.waitFor(QStringLiteral("posting")));

    // A few pages per step: the other program commits between steps and the copy starts over.
    SqliteSnapshotSource source(db.folder(), 4);
    BackupStore store(backupsOf(db));
    QList<BackupEntry> taken;
    for (int i = 0; i < 3; ++i) {
        // Each backup at another moment of the other program's work.
        const int seen = db.rowCount(students);
        // Waits until the count has grown since it was read, which also shows that the helper is
        // still posting when the copy starts.
        QTRY_VERIFY_WITH_TIMEOUT(db.rowCount(students) > seen, 30'000);
        taken.append(store.make(source, BackupKind::Manual));
    }
    poster.kill();

    for (const BackupEntry &entry : std::as_const(taken)) {
        BackupStore::verify(entry);
        // The copy opens as the program opens a database folder, and holds one committed state:
        // every student from 1 up to the count, each with its own name, none half-written.
        TTable table;
        table.setObjectName(QStringLiteral("TableAlunos"));
        // The backup's own folder serves as the database name, so the copy is read by the same
        // code as a live database.
        table.setDatabaseName(entry.path);
        table.setTableName(students);
        // The index gives the records by code, which lets the loop compare them with a plain
        // counter and notice a gap or a repeat.
        table.setIndexName(QStringLiteral("IndexCodigoAluno"));
        table.open();
        qint64 expected = 1;
        for (table.first(); !table.eof(); table.next(), ++expected) {
            QCOMPARE(table.fieldByName(QStringLiteral("CodigoAluno"))->value().toLongLong(), expected);
            QCOMPARE(table.fieldByName(QStringLiteral("NomeAluno"))->value().toString(),
                     QStringLiteral("Aluno %1").arg(expected));
        }
        // The counter ends one past the last record: 3000 students leave it at 3001. The result
        // must agree with the count in the manifest, not only with the file.
        QCOMPARE(expected - 1, entry.rows(students));
        QVERIFY(entry.rows(students) >= 3000);
    }
    // Shows that students were really being added between the copies; otherwise the consistency
    // checks would have proved little.
    QVERIFY(taken.last().rows(students) > taken.first().rows(students));
    // The list runs from oldest to newest, and the three backups, made close together, are told
    // apart.
    QCOMPARE(names(store.list()), names(taken));
}

void TestBackup::backupFolderIsBesideTheDatabaseUnlessTheSettingSaysOtherwise()
{
    TestDatabase db;
    // With no setting the place follows from the database; once the setting is written, the next
    // call gives the new place without a restart.
    QCOMPARE(backupfolder::location(db.databaseName()), backupsOf(db));
    QTemporaryDir drive;
    QSettings(QStringLiteral("tivelmar"), QStringLiteral("tivelmar"))
        .setValue(backupfolder::settingsKey(), drive.filePath(QStringLiteral("Copias")));
    QCOMPARE(backupfolder::location(db.databaseName()), drive.filePath(QStringLiteral("Copias")));

    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QCOMPARE(made.code, 0);
    QCOMPARE(BackupStore(drive.filePath(QStringLiteral("Copias"))).list().size(), 1);
    // The setting replaces the default place: no second folder is made beside the database.
    QVERIFY(!QFileInfo::exists(backupsOf(db)));
}

void TestBackup::rotationOverAYearKeepsTheDailyWeeklyAndMonthlyBackups()
{
    TestDatabase db;
    addStudents(db, 1, 2);
    QDateTime now(QDate(2025, 1, 1), QTime(8, 30));
    // The clock is captured by reference, so moving now in the loop moves the time the daily
    // backup sees.
    AutomaticBackup daily(db.databaseName(), [&now] { return now; });
    const BackupStore store(backupsOf(db));
    for (; now.date().year() == 2025; now = now.addDays(1)) {
        QCOMPARE(daily.runIfDue().kind, AutomaticBackup::Outcome::Kind::Made);
        // A second start the same day takes no second backup.
        now = now.addSecs(3600);
        // An hour later on the same date, 09:30 after 08:30, nothing is due.
        QCOMPARE(daily.runIfDue().kind, AutomaticBackup::Outcome::Kind::NotDue);
        // Put back, so that each backup of the year is named 08-30-00, as the expected names below
        // have it.
        now = now.addSecs(-3600);
        const QList<BackupEntry> kept = store.list();
        QCOMPARE(kept.last().taken.date(), now.date()); // the newest is never let go
        // At most 7 daily, 4 weekly and 12 monthly ones, 23 in all. It is fewer when one backup
        // serves two rules, as the newest of a month may also be one of the last seven days.
        QVERIFY(kept.size() <= 7 + 4 + 12);
    }

    QStringList expected;
    // The last seven days; the newest of the four last weeks (Monday to Sunday); of twelve months.
    for (int day = 25; day <= 31; ++day)
        expected.append(QStringLiteral("2025-12-%1_08-30-00").arg(day));
    // 31 December 2025 is a Wednesday. The four weeks have their newest on the 31st, 28th, 21st
    // and 14th; the first two are already among the seven days, so only two names are added.
    expected += {QStringLiteral("2025-12-21_08-30-00"), QStringLiteral("2025-12-14_08-30-00")};
    // January to November, as December's newest, the 31st, is already there. The whole list is 7 +
    // 2 + 11 = 20 names.
    for (const char *monthEnd :
         {"01-31", "02-28", "03-31", "04-30", "05-31", "06-30", "07-31", "08-31", "09-30", "10-31", "11-30"})
        expected.append(QStringLiteral("2025-%1_08-30-00").arg(QLatin1StringView(monthEnd)));
    // Built rule by rule, so it has to be sorted; as names begin with the date, this gives the
    // order of the list.
    expected.sort();
    QCOMPARE(names(store.list()), expected);
    QCOMPARE(entriesOf(backupsOf(db)), expected); // nothing else left in the folder
}

void TestBackup::copiesKeptBeforeARestoreStayAWeekThenAreThinned_data()
{
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<bool>("withADailyBackupThatDay");
    QTest::addColumn<bool>("kept");
    QTest::newRow("yesterday, beside that day's backup") << 1 << true << true;
    QTest::newRow("six days ago, beside that day's backup") << 6 << true << true;
    QTest::newRow("ten days ago, beside that day's backup") << 10 << true << false;
    // Without a daily backup that day the copy still goes: ten days back is Friday 5 June, and the
    // backup of Sunday 7 June is the newest of that week.
    QTest::newRow("ten days ago, without that day's backup") << 10 << false << false;
}

void TestBackup::copiesKeptBeforeARestoreStayAWeekThenAreThinned()
{
    QFETCH(int, daysAgo);
    QFETCH(bool, withADailyBackupThatDay);
    QFETCH(bool, kept);
    // A fixed moment, so that days, weeks and months fall the same way whenever the test is run.
    const QDateTime now(QDate(2026, 6, 15), QTime(9, 0));
    QList<BackupEntry> entries;
    // The rotation judges by name, time and kind alone, so the entries are made by hand, with no
    // backup on the disk.
    const auto add = [&](const QDateTime &taken, BackupKind kind) {
        BackupEntry entry;
        entry.name = taken.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        entry.taken = taken;
        entry.kind = kind;
        entries.append(entry);
    };
    // Forty days, from 15 June back to 7 May, less the one day the data row wants without a daily
    // backup.
    for (int day = 0; day < 40; ++day) // the daily backups of the last weeks, at 08:00
        if (day != daysAgo || withADailyBackupThatDay)
            add(QDateTime(now.date().addDays(-day), QTime(8, 0)), BackupKind::Automatic);
    // Taken at 07:00, an hour before that day's daily backup. By the rule of one a day the later
    // one would win, so what keeps this copy is its kind.
    add(QDateTime(now.date().addDays(-daysAgo), QTime(7, 0)), BackupKind::BeforeRestore);
    const QString beforeRestore = entries.last().name;
    const QStringList expired = backuprotation::judge(entries, now).expired;
    // The rotation tells what goes, the data row what stays, hence the negation.
    QCOMPARE(!expired.contains(beforeRestore), kept);
}

void TestBackup::backupKilledHalfwayLeavesNothingListed()
{
    TestDatabase db;
    addStudents(db, 1, 5);
    {
        // The helper stops after its first table is copied and says so. The kill then leaves an
        // unfinished folder, as a power cut would.
        Helper backup({QStringLiteral("backup-halfway"), backupsOf(db)});
        QVERIFY(backup.waitFor(QStringLiteral("copied")));
        backup.kill();
    }
    const BackupStore store(backupsOf(db));
    QVERIFY(store.list().isEmpty());
    // The unfinished folder is there, but asking for it by its own name finds no backup; the
    // restore command refuses the name too.
    QVERIFY(!store.find(entriesOf(backupsOf(db)).value(0)));
    QCOMPARE(runTool({QStringLiteral("restore"), entriesOf(backupsOf(db)).value(0)}).code, 1);
    QVERIFY(runTool({QStringLiteral("backups")}).out.contains(QStringLiteral("none")));

    // The next backup clears what the killed one left.
    BackupStore next(backupsOf(db));
    SqliteSnapshotSource source(db.folder());
    const BackupEntry entry = next.make(source, BackupKind::Manual);
    QCOMPARE(names(next.list()), QStringList{entry.name});
    // One folder is left, the new backup: the killed one's was cleared while this one was made.
    QCOMPARE(entriesOf(backupsOf(db)), QStringList{entry.name});
}

void TestBackup::stoppedBackupLeavesNothingBehind()
{
    TestDatabase db;
    addStudents(db, 1, 5);
    std::stop_source stop;
    BackupStore store(backupsOf(db));
    SqliteSnapshotSource source(db.folder());
    // The stop is asked for from inside the callback that follows a copied table, so it comes when
    // part of the backup is already written. The backup must then end by throwing, not by
    // returning an entry.
    QVERIFY_THROWS_EXCEPTION(EBackupStopped, store.make(source, BackupKind::Automatic, stop.get_token(),
                                                        [&stop](const QString &) { stop.request_stop(); }));
    // Unlike the killed backup, a stopped one still runs its own clearing up, so not even a
    // ".partial" folder may remain.
    QVERIFY(entriesOf(backupsOf(db)).isEmpty());
}

void TestBackup::closingTheProgramAbandonsTheDailyBackup()
{
    TestDatabase db;
    // So many students that the backup is still writing when the loop below first sees its folder.
    fillStudents(db, 100'000);
    {
        // With -1 the backup is started by hand below; the tests that pass 0 only wait for its
        // end.
        DailyBackup backup(-1, db.databaseName());
        backup.start();
        // Closed while the backup is being written.
        QDeadlineTimer patience(30'000);
        // Looks each millisecond without running the event loop, so the backup has to be working
        // on its own. The deadline keeps a backup that does not start from hanging the test.
        while (entriesOf(backupsOf(db)).isEmpty() && !patience.hasExpired())
            QThread::msleep(1);
        // The ending shows that the folder was caught before completion; a finished backup would
        // make the checks below meaningless.
        QVERIFY(entriesOf(backupsOf(db)).value(0).endsWith(QStringLiteral(".partial")));
    } // as at the program's end
    QVERIFY(BackupStore(backupsOf(db)).list().isEmpty());
    QVERIFY(entriesOf(backupsOf(db)).isEmpty());
}

void TestBackup::dailyBackupIsTakenOnceADay()
{
    TestDatabase db;
    addStudents(db, 1, 3);
    // Each round is one start of the program with an object of its own, so the second can know of
    // the first only from what is on the disk.
    for (int start = 0; start < 2; ++start) {
        BoxAnswerer answerer;
        DailyBackup backup(0, db.databaseName());
        QSignalSpy finished(&backup, &DailyBackup::finished);
        QVERIFY(finished.wait(30'000));
        // The first start makes the backup, the second finds it there and has nothing to do.
        // Neither shows a box.
        QCOMPARE(finished.first().first().value<AutomaticBackup::Outcome::Kind>(),
                 start == 0 ? AutomaticBackup::Outcome::Kind::Made : AutomaticBackup::Outcome::Kind::NotDue);
        QVERIFY(!answerer.answered());
    }
    const QList<BackupEntry> entries = BackupStore(backupsOf(db)).list();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().rows(students), 3);
    QCOMPARE(entries.first().kind, BackupKind::Automatic);
}

void TestBackup::unwritableBackupFolderIsReportedOnce()
{
    TestDatabase db;
    // A folder inside a plain file can be made by nobody, whatever the user's rights.
    QFile blocker(QDir(db.root()).filePath(QStringLiteral("not-a-folder")));
    // Opened only to bring the file into being; its empty content does not matter.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = QDir(blocker.fileName()).filePath(QStringLiteral("Backups"));
    QSettings(QStringLiteral("tivelmar"), QStringLiteral("tivelmar"))
        .setValue(backupfolder::settingsKey(), folder);

    // Gathered over both starts, so that the count below covers them together.
    QList<test::SeenBox> boxes;
    for (int start = 0; start < 2; ++start) {
        BoxAnswerer answerer;
        DailyBackup backup(0, db.databaseName());
        QSignalSpy finished(&backup, &DailyBackup::finished);
        QVERIFY(finished.wait(30'000));
        boxes += answerer.boxes();
    }
    // One box for two failing starts: the second keeps quiet about the folder already reported.
    // The box names that folder, so the user knows which setting to look at.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.first().text.contains(folder), qPrintable(boxes.first().text));
}

void TestBackup::backupCountsItsRecordsInWords_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("said");
    // Each wanted text ends with a comma and a blank, so "1 student" cannot be satisfied by "1
    // students".
    QTest::newRow("one of each") << 1 << "1 student, 1 instructor, 1 entry, ";
    QTest::newRow("two of each") << 2 << "2 students, 2 instructors, 2 entries, ";
}

void TestBackup::backupCountsItsRecordsInWords()
{
    QFETCH(int, records);
    QFETCH(QString, said);
    TestDatabase db;
    addStudents(db, 1, records);
    // Instructors and entries may repeat the same name, as it is records that are counted, not
    // different people.
    for (int i = 1; i <= records; ++i) {
        db.addRow(QStringLiteral("Instrutores.DB"),
                  {{QStringLiteral("NomeInstrutor"), QStringLiteral("Sensei")}});
        db.addRow(QStringLiteral("Presenca.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Aluno 1")}});
    }
    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QCOMPARE(made.code, 0);
    QVERIFY2(made.out.contains(said), qPrintable(made.out));
}

// An existing folder without backups is a normal answer: exit code 0 and "none". A path that is no
// folder is an error with code 1, so that a typing mistake does not look like an empty list.
void TestBackup::listingAFolderNamedByHandThatIsNoneSaysSo_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    QTest::newRow("a folder with no backup") << "folder" << 0 << "none";
    QTest::newRow("a mistyped folder") << "nothing" << 1 << "there is no such folder";
    QTest::newRow("a file") << "file" << 1 << "it is a file, not a folder";
}

void TestBackup::listingAFolderNamedByHandThatIsNoneSaysSo()
{
    QFETCH(QString, made);
    QFETCH(int, code);
    QFETCH(QString, said);
    TestDatabase db;
    QTemporaryDir place;
    const QString named = place.filePath(QStringLiteral("Copias"));
    if (made == u"folder")
        QVERIFY(QDir().mkpath(named));
    // For "nothing" neither branch runs, and the path stays one that does not exist.
    if (made == u"file") {
        QFile file(named);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ToolOutcome listed = runTool({QStringLiteral("backups"), named});
    QCOMPARE(listed.code, code);
    // The list goes to the output and a refusal to the error output; the text must be in the right
    // one of the two.
    QVERIFY2((code == 0 ? listed.out : listed.err).contains(said), qPrintable(listed.out + listed.err));
    if (code != 0)
        QVERIFY2(listed.err.contains(named), qPrintable(listed.err));
}

void TestBackup::restoreAfterDeletingAStudentBringsItBack()
{
    TestDatabase db;
    addStudents(db, 1, 3);
    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QCOMPARE(made.code, 0);
    const QString name = BackupStore(backupsOf(db)).list().value(0).name;
    QVERIFY(!name.isEmpty());
    // A student posted after the backup and deleted again: its key is given out for good.
    addStudents(db, 4, 4);
    // Key 4 is used up by this, which matters at the end of the test: the backup knows of three
    // keys only.
    db.exec(students, QStringLiteral("DELETE FROM Alunos WHERE CodigoAluno = 4"));

    // The student window has the table open while the student is deleted and the backup put back.
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(db.databaseName());
    table.setTableName(students);
    table.open();
    // Moves from the first student to the second, whose record is then deleted through the open
    // table. Two students are left, against three in the backup.
    table.next();
    QCOMPARE(table.fieldByName(QStringLiteral("NomeAluno"))->value().toString(), QStringLiteral("Aluno 2"));
    table.deleteRecord();
    QCOMPARE(db.rowCount(students), 2);

    const ToolOutcome restored = runTool({QStringLiteral("restore"), name});
    QCOMPARE(restored.code, 0);
    // The restore reports the records of each table before and after: 2 in the file replaced, 3 in
    // the one put back. The pattern leaves the width of the columns open.
    QVERIFY2(restored.out.contains(QRegularExpression(QStringLiteral("Alunos.DB +2 +3\n"))),
             qPrintable(restored.out));
    QCOMPARE(db.rowCount(students), 3);
    QCOMPARE(db.rows(students).at(1).value(QStringLiteral("NomeAluno")).toString(),
             QStringLiteral("Aluno 2"));
    // The table was open all through the restore; a refresh must be enough for it to read the
    // restored records.
    table.refresh();
    table.first();
    table.next();
    QCOMPARE(table.fieldByName(QStringLiteral("NomeAluno"))->value().toString(), QStringLiteral("Aluno 2"));

    // Keys given out since the backup are not given out again.
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Nova")}});
    // The restored file's highest key is 3, but 4 was given out after the backup. The next is
    // therefore 5, so that one key does not stand for two different students.
    QCOMPARE(db.rows(students).last().value(QStringLiteral("tivelmar_key")).toLongLong(), 5);

    // The files it replaced are a backup of their own, listed and restorable.
    const QList<BackupEntry> entries = BackupStore(backupsOf(db)).list();
    QCOMPARE(entries.size(), 2);
    const BackupEntry &kept = entries.last();
    QCOMPARE(kept.kind, BackupKind::BeforeRestore);
    // Two records: this is the state after the deletion, just before the restore replaced it. It
    // is listed last, being the newest.
    QCOMPARE(kept.rows(students), 2);
    QVERIFY(restored.out.contains(kept.name));
    BackupStore::verify(kept);
    QVERIFY(runTool({QStringLiteral("backups")}).out.contains(QStringLiteral("kept before a restore")));
}

void TestBackup::restoreOverADamagedFileKeepsItAsFound()
{
    TestDatabase db;
    // Enough students to fill several pages, so that the one overwritten below lies at the end of
    // the file, away from its header.
    addStudents(db, 1, 200);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const QString name = BackupStore(backupsOf(db)).list().value(0).name;
    {
        QFile live(db.filePath(students));
        QVERIFY(live.open(QIODevice::ReadWrite));
        live.seek(live.size() - 4096); // a page of students overwritten, as a failing disk does
        live.write(QByteArray(4096, '\xA5'));
    }
    // Read as plain bytes after the damage, since the kept copy must match them exactly and not as
    // SQLite would read them.
    const QByteArray damaged = [&db] {
        QFile live(db.filePath(students));
        live.open(QIODevice::ReadOnly);
        return live.readAll();
    }();

    const ToolOutcome restored = runTool({QStringLiteral("restore"), name});
    QCOMPARE(restored.code, 0);
    QCOMPARE(db.rowCount(students), 200);

    // The damaged file is kept byte for byte, listed as such, and never restored.
    const BackupEntry kept = BackupStore(backupsOf(db)).list().last();
    QCOMPARE(kept.kind, BackupKind::BeforeRestore);
    QVERIFY(kept.table(students)->damaged);
    // The mark belongs to a table, not to the backup: the other files were found sound.
    QVERIFY(!kept.table(QStringLiteral("Instrutores.DB"))->damaged);
    QFile keptFile(QDir(kept.path).filePath(students));
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), damaged);
    QVERIFY(runTool({QStringLiteral("backups")}).out.contains(QStringLiteral("Alunos.DB kept damaged")));
    const ToolOutcome refused = runTool({QStringLiteral("restore"), kept.name});
    QCOMPARE(refused.code, 1);
    // The refusal names the file and why, and the live table still has its 200 students
    // afterwards.
    QVERIFY2(refused.err.contains(QStringLiteral("Alunos.DB was kept as it was found, damaged")),
             qPrintable(refused.err));
    QCOMPARE(db.rowCount(students), 200);
}

void TestBackup::backupAndRestoreKeepEveryValueAsStored_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("text");
    // 2^53 is where doubles stop holding each whole number exactly. The text beside it has quotes,
    // a question mark and wildcards, which must not be taken for parts of a statement.
    QTest::newRow("2^53") << QVariant(9007199254740992.0) << QVariant(QStringLiteral("O'Neil \"q\" ?1 %_"));
    QTest::newRow("-2^53") << QVariant(-9007199254740992.0)
                           << QVariant(QStringLiteral("; DROP TABLE Alunos; --"));
    QTest::newRow("1e300 and accents") << QVariant(1e300) << QVariant(QStringLiteral("João Conceição Ñandú"));
    QTest::newRow("-1e300") << QVariant(-1e300) << QVariant(QStringLiteral("a\tb\nc"));
    QTest::newRow("negative zero") << QVariant(-0.0) << QVariant(QString());
    QTest::newRow("tiny") << QVariant(1e-300) << QVariant(QStringLiteral("é").repeated(5000));
    QTest::newRow("smallest subnormal") << QVariant(5e-324) << QVariant(QStringLiteral("x"));
    // Null in both fields, which must come back as null and not as zero or an empty text.
    QTest::newRow("blanks") << QVariant() << QVariant();
    // Written by another tool: numbers no field shows, kept as they are.
    QTest::newRow("infinity") << QVariant(qInf()) << QVariant(QStringLiteral("x"));
    QTest::newRow("minus infinity") << QVariant(-qInf()) << QVariant(QStringLiteral("x"));
    QTest::newRow("NaN as text") << QVariant(QStringLiteral("NaN")) << QVariant(QStringLiteral("x"));
    // Written by another tool: bytes that are not UTF-8, as text and as binary data.
    QTest::newRow("text that is not UTF-8") << QVariant(1.0) << QVariant(QByteArray::fromHex("4a6fff73e9"));
    // A 64-bit integer that must stay an integer, not turn into a double. The two bytes beside it
    // are valid UTF-8, so by the rule below they go in as binary data.
    QTest::newRow("a whole number") << QVariant(qint64(1) << 62) << QVariant(QByteArray("\x00\x01", 2));
}

void TestBackup::backupAndRestoreKeepEveryValueAsStored()
{
    QFETCH(QVariant, number);
    QFETCH(QVariant, text);
    TestDatabase db;
    addStudents(db, 1, 2);
    // Bytes of a QByteArray go in as text when the text is not UTF-8, and as binary data otherwise.
    const bool asText =
        text.typeId() == QMetaType::QByteArray && !QByteArrayView(text.toByteArray()).isValidUtf8();
    // The cast makes SQLite store the bytes as text without checking them. Bound plainly, a
    // QByteArray would be stored as binary data, and the case of bad text would not arise.
    db.exec(students,
            asText ? QStringLiteral("INSERT INTO Alunos (CodigoAluno, NomeAluno) VALUES (?, CAST(? AS TEXT))")
                   : QStringLiteral("INSERT INTO Alunos (CodigoAluno, NomeAluno) VALUES (?, ?)"),
            {number, text});
    // Every column of every record with its type and its stored bytes.
    const auto dump = [&] {
        // Read past the program's own field types: typeof tells how a value is stored, quote
        // writes out the number and hex the bytes. A change of type would show even when the value
        // reads the same.
        test::SideConnection file(db.filePath(students), SqliteConnection::Mode::ReadOnly);
        return file.rows(
            QStringLiteral("SELECT rowid, typeof(CodigoAluno) AS t, quote(CodigoAluno) AS c, "
                           "typeof(NomeAluno) AS u, hex(NomeAluno) AS n FROM Alunos ORDER BY rowid"));
    };
    // The two plain students and the record under test, which is last by rowid.
    const QList<QVariantMap> before = dump();
    QCOMPARE(before.size(), 3);
    QCOMPARE(before.last().value(QStringLiteral("t")).toString() == u"null", number.isNull());
    const QByteArray bytes =
        text.typeId() == QMetaType::QByteArray ? text.toByteArray() : text.toString().toUtf8();
    // Makes sure first that the value was stored as meant, or comparing before with after would
    // prove nothing. SQLite's hex writes capitals, hence toUpper.
    QCOMPARE(before.last().value(QStringLiteral("n")).toString(),
             QString::fromLatin1(bytes.toHex().toUpper()));

    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QCOMPARE(made.code, 0);
    const QString name = BackupStore(backupsOf(db)).list().value(0).name;
    QVERIFY(!name.isEmpty());
    db.exec(students, QStringLiteral("DELETE FROM Alunos"));
    // Takes key 4 after the three earlier ones, so the live file differs from the backup both in
    // its records and in the keys given out.
    db.exec(students, QStringLiteral("INSERT INTO Alunos (NomeAluno) VALUES ('after the backup')"));

    const ToolOutcome restored = runTool({QStringLiteral("restore"), name});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QCOMPARE(dump(), before);
    // The keys given out since the backup stay given out.
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Nova")}});
    // The restored records have keys 1 to 3 and key 4 was used in between, so the next one must be
    // 5.
    QCOMPARE(db.rows(students).last().value(QStringLiteral("rowid")).toLongLong(), 5);
}

void TestBackup::restoreMakesADeletedDatabaseFolderAgain()
{
    TestDatabase db;
    addStudents(db, 1, 4);
    db.addRow(QStringLiteral("Instrutores.DB"),
              {{QStringLiteral("NomeInstrutor"), QStringLiteral("Sensei")}});
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const QString name = BackupStore(backupsOf(db)).list().value(0).name;
    // Removes the table files and whatever else lies in the folder. The backups are beside it and
    // stay.
    QVERIFY(QDir(db.folder()).removeRecursively());

    const ToolOutcome restored = runTool({QStringLiteral("restore"), name});
    QCOMPARE(restored.code, 0);
    // A dash stands where the count before would be, as there was no file to count in.
    QVERIFY2(restored.out.contains(QRegularExpression(QStringLiteral("Alunos.DB +- +4\n"))),
             qPrintable(restored.out));
    QCOMPARE(db.rowCount(students), 4);
    QCOMPARE(db.rowCount(QStringLiteral("Instrutores.DB")), 1);
    // The empty table is made again too: a count of 0 needs a file that opens.
    QCOMPARE(db.rowCount(QStringLiteral("Presenca.DB")), 0);
    QCOMPARE(BackupStore(backupsOf(db)).list().size(), 1); // there was nothing to keep
    QCOMPARE(runTool({QStringLiteral("check")}).code, 0);
}

namespace {

// The one letter every record of a table file starts its name with ("A" or "B"), as a program
// opening the file finds it; "mixed" when the file holds both.
QString stateOf(const QString &path)
{
    // Opened for writing, because SQLite can roll back a journal left by a killed program only if
    // it may write. Reading the state thus completes the recovery, as the program's own opening
    // does.
    test::SideConnection file(path, SqliteConnection::Mode::ReadWrite);
    const QString table =
        file.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "name NOT LIKE 'sqlite%'"))
            .toString();
    const QString column =
        table == u"Instrutores" ? QStringLiteral("NomeInstrutor") : QStringLiteral("NomeAluno");
    const QList<QVariantMap> letters = file.rows(
        QStringLiteral("SELECT DISTINCT substr(%1, 1, 1) AS l FROM %2").arg(quoteIdentifier(column), table));
    // A file without records is reported as "mixed" too, so an emptied table cannot pass for a
    // whole state.
    if (letters.size() != 1)
        return QStringLiteral("mixed");
    return letters.first().value(QStringLiteral("l")).toString();
}

// Replaces the records of the three tables, each name beginning with the letter. The count differs
// between the states as well, so that they can be told apart by number.
void fillState(TestDatabase &db, const QString &letter, int count)
{
    for (const QString &file : {QStringLiteral("Alunos.DB"), QStringLiteral("Presenca.DB")})
        db.exec(file, QStringLiteral("DELETE FROM %1").arg(file.section(u'.', 0, 0)));
    db.exec(QStringLiteral("Instrutores.DB"), QStringLiteral("DELETE FROM Instrutores"));
    for (int i = 1; i <= count; ++i) {
        db.addRow(students,
                  {{QStringLiteral("CodigoAluno"), i},
                   {QStringLiteral("NomeAluno"), QStringLiteral("%1 aluno %2").arg(letter).arg(i)}});
        db.addRow(QStringLiteral("Presenca.DB"),
                  {{QStringLiteral("NomeAluno"), QStringLiteral("%1 aluno %2").arg(letter).arg(i)}});
    }
    db.addRow(QStringLiteral("Instrutores.DB"),
              {{QStringLiteral("NomeInstrutor"), QString(letter + QStringLiteral(" sensei"))}});
}

} // namespace

void TestBackup::restoreKilledAtAnyStepLeavesOneBackupsState()
{
    TestDatabase db;
    fillState(db, QStringLiteral("A"), 3);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const QString nameA = BackupStore(backupsOf(db)).list().value(0).name;
    fillState(db, QStringLiteral("B"), 40);
    // The files as they are before each restore, put back after each kill.
    QTemporaryDir before;
    // Listed once the B state is in place, with all the files the folder then has, so each round
    // can start from the same ones.
    const QStringList folderFiles = QDir(db.folder()).entryList(QDir::Files);
    for (const QString &file : folderFiles)
        QVERIFY(QFile::copy(db.filePath(file), QDir(before.path()).filePath(file)));
    // The tables whose records tell the two states apart.
    const QStringList files{students, QStringLiteral("Instrutores.DB"), QStringLiteral("Presenca.DB")};

    int kills = 0;
    int withJournal = 0;
    QSet<QString> seen;
    // Each round lets the restore get one change further than the last. The loop ends when a
    // restore runs through because it has fewer changes than the step asked for.
    for (int step = 1;; ++step) {
        QVERIFY2(step < 5000, "the restore never ends");
        // Leaves only the A backup. Copies kept by the round before, and unfinished folders, would
        // otherwise pile up and change what the restore has to do.
        for (const QString &name : entriesOf(backupsOf(db)))
            if (name != nameA)
                QVERIFY(QDir(QDir(backupsOf(db)).filePath(name)).removeRecursively());
        // Removes what is in the folder now, not just the known files: a journal left behind would
        // be applied to the fresh copies.
        for (const QString &entry : QDir(db.folder()).entryList(QDir::Files))
            QVERIFY(QFile::remove(QDir(db.folder()).filePath(entry)));
        for (const QString &file : folderFiles)
            QVERIFY(QFile::copy(QDir(before.path()).filePath(file), db.filePath(file)));

        // Killed at that write, sync or delete of a file in the database folder.
        Helper restore({QStringLiteral("die-at"), QString::number(step), QStringLiteral("BancodeDados"),
                        QStringLiteral("restore"), nameA});
        QVERIFY(restore.waitForEnd(60'000));
        // A killed helper does not count as finished, nor does one that wrote to its error output.
        const bool finished = restore.exitCode() == 0 && restore.errors().isEmpty();

        // The check reads the files as they are, a journal left behind only a note.
        const bool pending = std::any_of(folderFiles.begin(), folderFiles.end(), [&db](const QString &file) {
            return file.endsWith(QStringLiteral(".DB")) &&
                   tablefilecheck::hasPendingJournal(db.filePath(file));
        });
        withJournal += pending ? 1 : 0;
        // Run before the states are read: stateOf opens the files for writing and would roll the
        // journals back, leaving the check nothing to find.
        const ToolOutcome checked = runTool({QStringLiteral("check")});
        QVERIFY2(checked.code == 0, qPrintable(QStringLiteral("step %1: %2").arg(step).arg(checked.err)));
        QCOMPARE(checked.out.contains(QStringLiteral("has an unfinished change in its rollback journal")),
                 pending);
        QStringList states;
        for (const QString &file : files)
            states.append(stateOf(db.filePath(file)));
        // The three tables must agree. One at A and another at B would mean that the restore can
        // stop between tables, leaving entries for students who are not there.
        QVERIFY2(states == QStringList(3, states.first()) && states.first() != u"mixed",
                 qPrintable(QStringLiteral("step %1: %2").arg(step).arg(states.join(u' '))));
        seen.insert(states.first());
        // The number must match the letter: 3 students for A, 40 for B. A file with the right
        // letter but with records lost is caught here.
        QCOMPARE(db.rowCount(students), states.first() == u"A" ? 3 : 40);

        // The next restore keeps one state as the files it replaces and puts the backup back.
        const ToolOutcome again = runTool({QStringLiteral("restore"), nameA});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        const BackupEntry kept = BackupStore(backupsOf(db)).list().last();
        QCOMPARE(kept.kind, BackupKind::BeforeRestore);
        // The copy kept by this second restore shows the state the kill had left, while the live
        // files below are back at A.
        for (const QString &file : files)
            QCOMPARE(stateOf(QDir(kept.path).filePath(file)), states.first());
        for (const QString &file : files)
            QCOMPARE(stateOf(db.filePath(file)), QStringLiteral("A"));
        // Asked at the end, so that the completed restore goes through the same checks as the
        // killed ones.
        if (finished)
            break;
        ++kills;
    }
    // Kills before and after the moment the restore counts as done.
    QVERIFY2(kills > 20, qPrintable(QString::number(kills)));
    // At least one kill fell in the middle of a change, with a journal waiting. Without one the
    // recovery would not have been tried.
    QVERIFY(withJournal > 0);
    // Early kills leave the old state B, later ones the restored state A. Seeing both shows that
    // the steps reached across the moment of change.
    QCOMPARE(seen, (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));
}

void TestBackup::restoreIsRefusedWhileARecordIsHeld_data()
{
    QTest::addColumn<QString>("held");
    QTest::newRow("a record in edit") << "edit";
    QTest::newRow("a pending insert") << "insert";
}

void TestBackup::restoreIsRefusedWhileARecordIsHeld()
{
    // The word is also the helper's command; what it answers depends on it, "editing" or
    // "inserting".
    QFETCH(QString, held);
    TestDatabase db;
    addStudents(db, 1, 3);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const QString name = BackupStore(backupsOf(db)).list().value(0).name;
    // Makes the live table differ from the backup, 2 students against 3, so the counts below tell
    // whether a restore took place.
    db.exec(students, QStringLiteral("DELETE FROM Alunos WHERE CodigoAluno = 3"));

    Helper window({held});
    QVERIFY(window.waitFor(held == u"edit" ? QStringLiteral("editing") : QStringLiteral("inserting")));
    const ToolOutcome refused = runTool({QStringLiteral("restore"), name});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(
                 QStringLiteral("Restore refused: a record of Alunos.DB is being edited or inserted")),
             qPrintable(refused.err));
    QCOMPARE(db.rowCount(students), 2);
    QCOMPARE(BackupStore(backupsOf(db)).list().size(), 1); // nothing kept either: nothing was replaced

    // The program that held it ends; its lock goes with it.
    window.kill();
    // The same command that was refused now succeeds, with nothing cleared by hand in between.
    const ToolOutcome restored = runTool({QStringLiteral("restore"), name});
    QCOMPARE(restored.code, 0);
    QCOMPARE(db.rowCount(students), 3);
}

void TestBackup::damagedBackupIsNeverRestored_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // Two kinds of refusal: a file of the right size with other content has changed, while a
    // missing or shortened file means the backup is not complete and is not found at all.
    QTest::newRow("a changed byte") << "flip"
                                    << "Alunos.DB has changed since it was written";
    QTest::newRow("a page overwritten") << "page"
                                        << "Alunos.DB has changed since it was written";
    QTest::newRow("a table file missing") << "missing"
                                          << "There is no complete backup";
    QTest::newRow("no manifest") << "manifest"
                                 << "There is no complete backup";
    QTest::newRow("cut short") << "truncate"
                               << "There is no complete backup";
}

void TestBackup::damagedBackupIsNeverRestored()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    TestDatabase db;
    addStudents(db, 1, 40);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const BackupEntry entry = BackupStore(backupsOf(db)).list().value(0);
    // Leaves 10 of 40 students, a number that no restore of this backup would give.
    db.exec(students, QStringLiteral("DELETE FROM Alunos WHERE CodigoAluno > 10"));

    QFile file(QDir(entry.path).filePath(students));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    if (damage == u"flip") { // inside a student's name: SQLite's own check cannot see it
        const QByteArray content = file.readAll();
        const qint64 at = content.indexOf("Aluno 17");
        QVERIFY(at > 0);
        // "Aluno " is six bytes long, so this lands on the 1 of 17 and turns the name into "Aluno
        // 97". The size stays the same and the file is still a valid database, so only the
        // checksum can tell.
        file.seek(at + 6);
        file.write("9");
    } else if (damage == u"page") {
        file.seek(size - 4096);
        file.write(QByteArray(4096, '\xA5'));
    } else if (damage == u"truncate") {
        file.resize(size - 4096);
    }
    // Closed before the tool runs, so that the changed bytes are in the file and not in a buffer.
    file.close();
    if (damage == u"missing")
        QVERIFY(QFile::remove(QDir(entry.path).filePath(QStringLiteral("Presenca.DB"))));
    if (damage == u"manifest")
        QVERIFY(QFile::remove(QDir(entry.path).filePath(BackupStore::manifestFileName())));

    const ToolOutcome restored = runTool({QStringLiteral("restore"), entry.name});
    QCOMPARE(restored.code, 1);
    QVERIFY2(restored.err.contains(message), qPrintable(restored.err));
    QCOMPARE(db.rowCount(students), 10);
    // The refusal comes before the restore keeps its copy of the live files, so the folder still
    // holds the one backup.
    QCOMPARE(entriesOf(backupsOf(db)), QStringList{entry.name}); // no copy of the current files either
}

void TestBackup::backupTheProgramCannotOpenIsRefused_data()
{
    QTest::addColumn<QString>("doctoring");
    QTest::addColumn<QString>("message");
    QTest::newRow("a field dropped")
        << "ALTER TABLE Alunos DROP COLUMN SexoAluno"
        << "Alunos.DB does not open as the program opens it: lacks the field 'SexoAluno'";
    QTest::newRow("a trigger") << "CREATE TRIGGER t AFTER INSERT ON Alunos BEGIN SELECT 1; END"
                               << "holds a view or trigger (trigger t)";
    QTest::newRow("a view") << "CREATE VIEW v AS SELECT 1"
                            << "holds a view or trigger (view v)";
    QTest::newRow("the index dropped") << "DROP INDEX IndexCodigoAluno"
                                       << "lacks the index 'IndexCodigoAluno'";
    // Two statements, parted by a line break: the column is dropped and added again under its name
    // with a text type.
    QTest::newRow("a field of another kind")
        << "ALTER TABLE Alunos DROP COLUMN PesoAluno\nALTER TABLE Alunos ADD COLUMN PesoAluno VARCHAR(10)"
        << "has the field 'PesoAluno' of kind String, where the program expects Float";
}

void TestBackup::backupTheProgramCannotOpenIsRefused()
{
    QFETCH(QString, doctoring);
    QFETCH(QString, message);
    TestDatabase db;
    addStudents(db, 1, 5);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const BackupEntry entry = BackupStore(backupsOf(db)).list().value(0);
    db.exec(students, QStringLiteral("DELETE FROM Alunos WHERE CodigoAluno > 2"));

    // Changed by hand, and its manifest made to match: the backup checks out as sound.
    const QString file = QDir(entry.path).filePath(students);
    {
        test::SideConnection doctored(file, SqliteConnection::Mode::ReadWrite);
        // Split at line breaks and not at semicolons, because the trigger has semicolons inside
        // its body.
        for (const QString &statement : doctoring.split(u'\n'))
            QVERIFY2(doctored.exec(statement), qPrintable(doctored.lastError()));
    }
    QFile manifestFile(QDir(entry.path).filePath(BackupStore::manifestFileName()));
    QVERIFY(manifestFile.open(QIODevice::ReadOnly));
    QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    manifestFile.close();
    QJsonArray tables = manifest.value(u"tables").toArray();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        QJsonObject table = tables.at(i).toObject();
        // Only the changed table's entry is brought up to date; the others still match their
        // files.
        if (table.value(u"file").toString() != students)
            continue;
        QFile content(file);
        QVERIFY(content.open(QIODevice::ReadOnly));
        // Size and checksum are what the manifest says of a file's content. With both renewed, the
        // changed file passes as the one first written.
        table.insert(QStringLiteral("bytes"), double(content.size()));
        table.insert(
            QStringLiteral("blake2b"),
            QString::fromLatin1(
                QCryptographicHash::hash(content.readAll(), QCryptographicHash::Blake2b_256).toHex()));
        // The JSON values are copies: the changed entry has to be put back into the array, and
        // below the array into the manifest.
        tables.replace(i, table);
    }
    manifest.insert(QStringLiteral("tables"), tables);
    QVERIFY(manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    manifestFile.write(QJsonDocument(manifest).toJson());
    manifestFile.close();
    // Shows that the backup passes the store's own check, so the refusal below must come from
    // opening the tables as the program does.
    BackupStore::verify(BackupStore(backupsOf(db)).list().value(0));

    const ToolOutcome restored = runTool({QStringLiteral("restore"), entry.name});
    QCOMPARE(restored.code, 1);
    QVERIFY2(restored.err.contains(message), qPrintable(restored.err));
    QVERIFY2(restored.err.contains(QStringLiteral("nothing was changed")), qPrintable(restored.err));
    // The two students left by the deletion are still there, so the refusal came before the live
    // files were touched.
    QCOMPARE(db.rowCount(students), 2);
    QCOMPARE(entriesOf(backupsOf(db)), QStringList{entry.name}); // nothing replaced, nothing kept
}

void TestBackup::backupARestoreWouldRefuseIsNotMade_data()
{
    QTest::addColumn<QString>("doctoring");
    QTest::addColumn<QString>("message");
    // Done to the database folder's file by another tool; a backup copies the file as it is.
    QTest::newRow("a trigger") << "CREATE TRIGGER t AFTER INSERT ON Alunos BEGIN SELECT 1; END"
                               << "Alunos.DB does not open as the program opens it: The table file "
                                  "Alunos.DB holds a view or trigger (trigger t)";
    QTest::newRow("a field dropped")
        << "ALTER TABLE Alunos DROP COLUMN SexoAluno"
        << "Alunos.DB does not open as the program opens it: lacks the field 'SexoAluno'";
}

void TestBackup::backupARestoreWouldRefuseIsNotMade()
{
    QFETCH(QString, doctoring);
    QFETCH(QString, message);
    TestDatabase db;
    addStudents(db, 1, 5);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    // Taken while the table is still as the program expects it; this is the backup restored
    // further down.
    const BackupEntry sound = BackupStore(backupsOf(db)).list().value(0);
    {
        test::SideConnection doctored(db.filePath(students), SqliteConnection::Mode::ReadWrite);
        QVERIFY2(doctored.exec(doctoring), qPrintable(doctored.lastError()));
    }

    // Neither by hand nor daily: not made, nothing of it left, nothing counted.
    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QCOMPARE(made.code, 1);
    QVERIFY2(made.err.contains(QStringLiteral("The backup was not made, as a restore would refuse it: ") +
                               message),
             qPrintable(made.err));
    // Hidden folders are counted too, so a refused backup may leave neither an unfinished folder
    // nor one half deleted.
    QCOMPARE(allEntriesOf(backupsOf(db)), QStringList{sound.name});
    const AutomaticBackup::Outcome daily = AutomaticBackup(db.databaseName()).runIfDue();
    // The daily backup reports the same reason in its outcome instead of throwing, as it runs
    // without anyone watching.
    QCOMPARE(daily.kind, AutomaticBackup::Outcome::Kind::Failed);
    QVERIFY2(daily.message.contains(message), qPrintable(daily.message));
    QCOMPARE(allEntriesOf(backupsOf(db)), QStringList{sound.name});

    // The file a restore replaces is kept whatever it holds, the refusal noted.
    const ToolOutcome restored = runTool({QStringLiteral("restore"), sound.name});
    // The live file's fault must not stand in the way of putting a sound one back over it.
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QCOMPARE(test::SideConnection(db.filePath(students), SqliteConnection::Mode::ReadOnly)
                 .scalar(QStringLiteral("SELECT count(*) FROM Alunos"))
                 .toInt(),
             5);
    const BackupEntry kept = BackupStore(backupsOf(db)).list().last();
    QCOMPARE(kept.kind, BackupKind::BeforeRestore);
    // Refused is not the same as damaged: the file can be read, it just does not have the layout
    // wanted. It is kept with a note that gives the reason.
    QVERIFY(!kept.table(students)->damaged);
    QVERIFY2(kept.table(students)->notes.join(u'\n').contains(message),
             qPrintable(kept.table(students)->notes.join(u'\n')));
    QVERIFY2(restored.out.contains(QStringLiteral("Note: Alunos.DB: a restore of this backup refuses it: ") +
                                   message),
             qPrintable(restored.out));
    // Restored, the file is one the program opens: it backs up again.
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
}

void TestBackup::backupsOfTheLastDayAreAllKept()
{
    TestDatabase db;
    addStudents(db, 1, 3);
    // A week of daily backups before, so that the daily rule alone would keep one a day.
    const QDate today(2026, 3, 18);
    // From 11 to 17 March, one each morning at 08:00.
    for (int day = 7; day >= 1; --day)
        backupAt(db, QDateTime(today.addDays(-day), QTime(8, 0)), BackupKind::Automatic);

    // One taken by hand before a risky change, then the program's first start of the day.
    QDateTime now(today, QTime(7, 15));
    // Named for 07:15, as backupAt takes the time by value; setting now afterwards does not change
    // it.
    const BackupEntry beforeChange = backupAt(db, now);
    now = QDateTime(today, QTime(8, 0));
    AutomaticBackup daily(db.databaseName(), [&now] { return now; });
    // Made although a backup of the same day exists: that one was taken by hand, and the daily one
    // is still due. This run also rotates, which lets the backup of 11 March go.
    const AutomaticBackup::Outcome automatic = daily.runIfDue();
    QCOMPARE(automatic.kind, AutomaticBackup::Outcome::Kind::Made);
    // And another by hand the same day, rotated as the tool does.
    now = QDateTime(today, QTime(16, 40));
    BackupStore store(backupsOf(db), [&now] { return now; });
    SqliteSnapshotSource source(db.folder());
    const BackupEntry afternoon = store.make(source, BackupKind::Manual);
    // Nothing goes: the three of today are less than 24 hours old, and the days from 12 to 17
    // March have one each within the last seven.
    QVERIFY(store.rotate(afternoon.name).expired.isEmpty());
    const QStringList ofToday{beforeChange.name, automatic.entry->name, afternoon.name};
    const QStringList kept = names(store.list());
    QCOMPARE(kept.mid(kept.size() - 3), ofToday);

    // A day later the three are past the last 24 hours: the day keeps its newest.
    now = QDateTime(today.addDays(1), QTime(16, 41));
    // At 16:41 the next day the afternoon's backup is 24 hours and one minute old, so the rule of
    // the last day no longer covers it or the two before it.
    const BackupEntry tomorrow = store.make(source, BackupKind::Manual);
    // The seven days now run from 13 to 19 March, so the one of 12 March goes. Of the three of the
    // 18th, the one from 16:40 stays as the newest of its day.
    const backuprotation::Verdict verdict = store.rotate(tomorrow.name);
    // (and the week-old one that the seven days no longer reach)
    QCOMPARE(verdict.expired,
             (QStringList{QStringLiteral("2026-03-12_08-00-00"), beforeChange.name, automatic.entry->name}));
    QVERIFY(names(store.list()).contains(afternoon.name));
}

void TestBackup::backupDatedAheadIsKeptAndNamedWithoutChangingTheRest()
{
    TestDatabase db;
    addStudents(db, 1, 3);
    // The real time, since the tool runs by its own clock here and cannot be given another.
    const QDateTime now = QDateTime::currentDateTime();
    // Forty days of backups, then one stamped by a clock that ran a few hours ahead.
    for (int day = 40; day >= 2; --day)
        backupAt(db, now.addDays(-day), BackupKind::Automatic);
    const BackupEntry ahead = backupAt(db, now.addSecs(3 * 3600), BackupKind::Automatic);
    QList<BackupEntry> withoutAhead = BackupStore(backupsOf(db)).list();
    // The list is in order of time, so the one dated three hours ahead is its last.
    withoutAhead.removeLast();

    const ToolOutcome made = runTool({QStringLiteral("backup")});
    QCOMPARE(made.code, 0);
    QVERIFY2(
        made.out.contains(QStringLiteral("Kept %1, dated after now: the clock may be wrong").arg(ahead.name)),
        qPrintable(made.out));
    const QList<BackupEntry> kept = BackupStore(backupsOf(db)).list();
    // The backup the tool has just made, found by its time as the test does not know its name. The
    // minute allowed covers times cut to whole seconds, and the one dated ahead is left out.
    const QString newest = [&] {
        for (const BackupEntry &entry : kept)
            if (entry.taken > now.addSecs(-60) && entry.name != ahead.name)
                return entry.name;
        return QString();
    }();
    QVERIFY2(!newest.isEmpty(), "the backup just made was let go");
    QVERIFY(names(kept).contains(ahead.name));

    // What else is kept is what would be kept had the clock never been wrong.
    withoutAhead.append(*BackupStore(backupsOf(db)).find(newest));
    QStringList expected;
    // The expected list comes from the same rules, applied to the backups without the one dated
    // ahead. What is compared is therefore its influence on the others, which must be none.
    const QStringList expired = backuprotation::judge(withoutAhead, QDateTime::currentDateTime()).expired;
    for (const BackupEntry &entry : std::as_const(withoutAhead))
        if (!expired.contains(entry.name))
            expected.append(entry.name);
    expected.append(ahead.name);
    expected.sort();
    QStringList actual = names(kept);
    actual.sort();
    QCOMPARE(actual, expected);
    QVERIFY(runTool({QStringLiteral("backups")})
                .out.contains(QStringLiteral("(dated after now: the clock may be wrong)")));

    // The program's first start of the day is not put off by it, and names it too.
    const AutomaticBackup::Outcome automatic = AutomaticBackup(db.databaseName()).runIfDue();
    // The latest automatic backup by date is the one dated ahead. Were it taken as today's, no
    // daily backup would be made until the clock had caught up with it.
    QCOMPARE(automatic.kind, AutomaticBackup::Outcome::Kind::Made);
    QCOMPARE(automatic.datedAhead, QStringList{ahead.name});
}

void TestBackup::leftoversOfDeadOperationsGoButNotThoseOfARunningOne()
{
    TestDatabase db;
    addStudents(db, 1, 5);
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const QString first = BackupStore(backupsOf(db)).list().value(0).name;

    // While a backup runs, neither another backup nor a restore touches the folder: not its
    // unfinished folder, nor the leftovers of others.
    {
        Helper running({QStringLiteral("backup-halfway"), backupsOf(db)});
        QVERIFY(running.waitFor(QStringLiteral("copied")));
        leaveLeftovers(backupsOf(db), first);
        // Taken after the leftovers are laid down, so the comparison below covers them as well as
        // the running backup's folder.
        const QStringList whileRunning = allEntriesOf(backupsOf(db));
        QCOMPARE(whileRunning.size(), 6); // the backup, its unfinished one and four leftovers
        const ToolOutcome busy = runTool({QStringLiteral("backup")});
        QCOMPARE(busy.code, 1);
        QVERIFY2(
            busy.err.contains(QStringLiteral("Another program is writing a backup into or restoring from")),
            qPrintable(busy.err));
        QCOMPARE(runTool({QStringLiteral("restore"), first}).code, 1);
        // Both refused commands left the folder as it was; clearing up is only for the one that
        // has the folder to itself.
        QCOMPARE(allEntriesOf(backupsOf(db)), whileRunning);
        running.kill();
    }

    // The next backup clears what the dead ones left; the complete ones and its own stay.
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    // The folder holds just what the store lists: the leftovers are gone, the hidden ones too. Two
    // remain, the first backup and the new one.
    QCOMPARE(allEntriesOf(backupsOf(db)), names(BackupStore(backupsOf(db)).list()));
    QCOMPARE(allEntriesOf(backupsOf(db)).size(), 2);

    // The next restore does the same.
    leaveLeftovers(backupsOf(db), first);
    // Restores from a backup beside the leftovers: these must be cleared without harm to the one
    // being read.
    QCOMPARE(runTool({QStringLiteral("restore"), first}).code, 0);
    QCOMPARE(allEntriesOf(backupsOf(db)), names(BackupStore(backupsOf(db)).list()));
    QCOMPARE(allEntriesOf(backupsOf(db)).size(), 3); // and the files it replaced
}

namespace {

// A file system of its own, small, mounted on a temporary folder while the object lives; not
// mounted when the system does not allow it.
class SmallDisk {
public:
    explicit SmallDisk(const QString &size)
    {
        // The mount succeeds only with the rights for it. The result is kept, so that a test can
        // skip and the destructor unmounts only what was mounted.
        m_mounted =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()}) == 0;
    }
    // The body runs before the members are destroyed, so the disk is unmounted before m_dir
    // removes its folder.
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    /// Fills what is left with one file.
    void fill() const
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        // The flush is needed because QFile gathers writes in a buffer: without it a full disk
        // would not show at the write. The loop ends at the first block that does not fit.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

void TestBackup::fullDiskIsNamed_data()
{
    QTest::addColumn<QString>("writing");
    QTest::newRow("a backup") << "backup";
    QTest::newRow("an export") << "export";
    QTest::newRow("an export into a file") << "export csv";
    QTest::newRow("a workbook") << "export xlsx";
    QTest::newRow("a report") << "report";
    QTest::newRow("a post") << "post";
}

void TestBackup::fullDiskIsNamed()
{
    QFETCH(QString, writing);
    const SmallDisk disk(QStringLiteral("1m"));
    if (!disk.mounted())
        QSKIP("this system does not let the test mount a small file system");
    TestDatabase db;
    QCOMPARE(runTool({QStringLiteral("init")}).code, 0);
    // The 60 stars in each record alone come to 600,000 bytes. With the rest of the records, a
    // backup or an export outgrows the disk of 1 MB.
    fillStudents(db, 10'000);
    QString said;
    if (writing == u"backup") {
        const ToolOutcome outcome =
            runTool({QStringLiteral("backup"), disk.filePath(QStringLiteral("Backups"))});
        QCOMPARE(outcome.code, 1);
        said = outcome.err;
    } else if (writing == u"export") {
        QFile out(disk.filePath(QStringLiteral("alunos.csv")));
        // Unbuffered, so that the write that finds the disk full fails while the tool is still
        // running, and not when the file is closed.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QBuffer err;
        err.open(QIODevice::WriteOnly);
        // Called directly rather than through runTool, because the test has to hand in its own
        // output file on the small disk.
        QCOMPARE(dbtool::run({QStringLiteral("export"), QStringLiteral("Alunos")}, out, err), 1);
        said = QString::fromUtf8(err.data());
    } else if (writing.startsWith(u"export ")) {
        disk.fill(); // the file is named, not its temporary name nor the workbook's zip error
        // The part after the blank, csv or xlsx, serves as both the format and the file's ending.
        const QString format = writing.section(u' ', 1);
        const QString file = disk.filePath(QStringLiteral("alunos.") + format);
        const ToolOutcome outcome =
            runTool({QStringLiteral("export"), QStringLiteral("Alunos"), QStringLiteral("--format"), format,
                     QStringLiteral("--output"), file});
        QCOMPARE(outcome.code, 1);
        said = outcome.err;
        QVERIFY2(said.contains(QStringLiteral("Cannot write %1: ").arg(file)), qPrintable(said));
        // Only the filler is left: the export's unfinished file has been removed again.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
    } else if (writing == u"report") {
        disk.fill(); // a report's pages deflate to less than the disk holds
        const ToolOutcome outcome = runTool({QStringLiteral("report"), QStringLiteral("reportalunos"),
                                             disk.filePath(QStringLiteral("alunos.pdf"))});
        QCOMPARE(outcome.code, 1);
        said = outcome.err;
        QVERIFY(!QFileInfo::exists(disk.filePath(QStringLiteral("alunos.pdf")))); // nothing half-written
    } else {
        // The database itself on the small disk, filled to the last block.
        qputenv("TIVELMAR_ROOT", disk.filePath(QStringLiteral("root")).toLocal8Bit());
        QCOMPARE(runTool({QStringLiteral("init")}).code, 0);
        disk.fill();
        TTable table;
        table.setObjectName(QStringLiteral("TableAlunos"));
        // The same database name as before; it is the root set above that makes it lead to the
        // small disk.
        table.setDatabaseName(db.databaseName());
        table.setTableName(students);
        table.open();
        try {
            // The filling leaves free room inside the table file's own pages, so some posts may
            // still succeed. The loop is expected to end by the exception; if none comes in 1000
            // posts, said stays empty and the check below fails.
            for (int i = 0; i < 1000; ++i) { // what the last blocks still hold goes first
                table.insert();
                table.fieldByName(QStringLiteral("NomeAluno"))->setValue(QString(50, u'x'));
                table.fieldByName(QStringLiteral("Complemento"))->setValue(QString(60, u'y'));
                table.post();
            }
        } catch (const Exception &error) {
            said = error.message();
        }
        // Closed while the root still leads to the small disk and before that is unmounted.
        table.close();
        qputenv("TIVELMAR_ROOT", db.root().toLocal8Bit());
    }
    QVERIFY2(said.contains(QStringLiteral("no space left on the disk")), qPrintable(said));
    // The cause must be given in words; a general error text would not help the user to free some
    // room.
    QVERIFY2(!said.contains(QStringLiteral("Unknown error")), qPrintable(said));
}

void TestBackup::aFolderThatCannotBeWrittenSaysWhy_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("where");
    QTest::newRow("backup, a file where a folder should be") << "backup"
                                                             << "file";
    QTest::newRow("backup, a read-only disk") << "backup"
                                              << "read-only";
    QTest::newRow("backup, a full disk") << "backup"
                                         << "full";
    QTest::newRow("init, a file where a folder should be") << "init"
                                                           << "file";
    QTest::newRow("init, a read-only disk") << "init"
                                            << "read-only";
}

void TestBackup::aFolderThatCannotBeWrittenSaysWhy()
{
    QFETCH(QString, command);
    QFETCH(QString, where);
    TestDatabase db;
    QCOMPARE(runTool({QStringLiteral("init")}).code, 0);
    const SmallDisk disk(QStringLiteral("256k"));
    QString base;
    QString cause;
    // The path is a plain file, so no folder can be made below it. This case needs no mount and
    // runs on systems where the others are skipped.
    if (where == u"file") {
        base = QDir(db.root()).filePath(QStringLiteral("not-a-folder"));
        QFile blocker(base);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        cause = base + QStringLiteral(" is a file, not a folder");
    } else {
        if (!disk.mounted())
            QSKIP("this system does not let the test mount a small file system");
        base = disk.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(base)); // a folder that is there, on a disk that takes nothing more
        if (where == u"full") {
            disk.fill();
            cause = QStringLiteral("no space left on the disk");
        } else {
            // Made read-only after the folder is there, so what fails is the making of a new
            // folder in it.
            QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                       {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk.path()}),
                     0);
            // The system's own words for a read-only file system, in whatever language it gives
            // them.
            cause = QString::fromLocal8Bit(std::strerror(EROFS));
        }
    }
    ToolOutcome outcome;
    if (command == u"backup") {
        outcome = runTool({QStringLiteral("backup"), QDir(base).filePath(QStringLiteral("Backups"))});
    } else {
        qputenv("TIVELMAR_ROOT", QDir(base).filePath(QStringLiteral("root")).toLocal8Bit());
        outcome = runTool({QStringLiteral("init")});
        // Put back before the checks, as a failing check leaves the function at once and the next
        // test must not meet this root.
        qputenv("TIVELMAR_ROOT", db.root().toLocal8Bit());
    }
    QCOMPARE(outcome.code, 1);
    // The message must give both the place and the cause; either alone would leave the user
    // guessing.
    QVERIFY2(outcome.err.contains(base) && outcome.err.contains(cause), qPrintable(outcome.err));
}

void TestBackup::recordsAreMadePrivateUnderAnOpenUmask_data()
{
    QTest::addColumn<bool>("shared");
    QTest::newRow("one account") << false;
    QTest::newRow("a folder shared by a group") << true;
}

void TestBackup::recordsAreMadePrivateUnderAnOpenUmask()
{
    QFETCH(bool, shared);
    // Under this mask new files would normally be readable by everyone, so private modes below
    // must have been set on purpose.
    const mode_t previous = ::umask(022);
    // The mask belongs to the whole process; the guard puts it back also when a check ends the
    // test early.
    const auto restoreUmask = qScopeGuard([previous] { ::umask(previous); });
    TestDatabase db(false);
    const QString parent = QDir(db.root()).filePath(QStringLiteral("D/Dirizazuvize"));
    QVERIFY(QDir().mkpath(parent));
    // What an administrator does for several accounts: the group may write, and keeps its files.
    QVERIFY(::chmod(QFile::encodeName(parent).constData(), shared ? 02770 : 0755) == 0);
    // In the shared case the set-group-ID bit makes new entries take the folder's group, so the
    // group gets the same rights as the owner. Others get none in either case.
    const unsigned folderMode = shared ? 02770 : 0700;
    const unsigned fileMode = shared ? 0660 : 0600;

    QCOMPARE(runTool({QStringLiteral("init")}).code, 0);
    // Writes the settings file, whose mode is looked at near the end.
    QCOMPARE(runTool({QStringLiteral("use"), QStringLiteral("folder")}).code, 0);
    {
        TTable table; // the first edit makes the lock file
        table.setObjectName(QStringLiteral("TableAlunos"));
        table.setDatabaseName(db.databaseName());
        table.setTableName(students);
        table.open();
        table.insert();
        table.fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Ana"));
        table.post();
        // An edit given up again changes no record, but leaves the lock file behind.
        table.edit();
        table.cancel();
    }
    QCOMPARE(runTool({QStringLiteral("backup")}).code, 0);
    const QString backup = BackupStore(backupsOf(db)).list().value(0).path;
    QVERIFY(QDir(db.folder()).removeRecursively()); // a restore makes it again
    QCOMPARE(runTool({QStringLiteral("restore"), QFileInfo(backup).fileName()}).code, 0);

    QStringList wrong;
    // Collects the differences instead of stopping at the first, so that one failing run names
    // each path with a wrong mode, in octal.
    const auto expect = [&wrong](const QString &path, unsigned mode) {
        if (modeOf(path) != mode)
            wrong.append(QStringLiteral("%1 is %2, not %3")
                             .arg(path, QString::number(modeOf(path), 8), QString::number(mode, 8)));
    };
    expect(db.folder(), folderMode);
    for (const QString &name : QDir(db.folder()).entryList(QDir::Files | QDir::Hidden))
        expect(QDir(db.folder()).filePath(name), fileMode);
    // The loop above looks only at files that are there; this makes sure that a lock file was
    // among them.
    QVERIFY(QFileInfo::exists(db.filePath(students) + QStringLiteral(".lck")));
    expect(backupsOf(db), folderMode);
    for (const QString &name : QDir(backupsOf(db)).entryList(QDir::Files | QDir::Hidden))
        expect(QDir(backupsOf(db)).filePath(name), fileMode); // the folder's lock
    // Each backup's folder and its files, the manifest included, as they hold the same personal
    // records as the tables.
    for (const QString &name : entriesOf(backupsOf(db))) {
        const QString folder = QDir(backupsOf(db)).filePath(name);
        expect(folder, folderMode);
        for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            expect(QDir(folder).filePath(file), fileMode);
    }
    const QString settings = QSettings(QStringLiteral("tivelmar"), QStringLiteral("tivelmar")).fileName();
    QVERIFY(QFileInfo::exists(settings));
    expect(settings, 0600); // the user's own, shared desk or not
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

TIVELMAR_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
