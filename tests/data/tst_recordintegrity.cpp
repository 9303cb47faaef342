// Two cursors in one program and two programs on one database: record locks, the record key that
// is never reused, the check at Post, on both engines (one global data row each: the table files of
// a database folder and the PostgreSQL test server); the lock files and table files of the earlier
// layout on the table files alone.

#include "core/errors.h"
#include "data/datalink.h"
#include "data/enginesession.h"
#include "data/tdatasource.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/sqlite/recordlockfile.h"
#include "enginetestdatabase.h"
#include "otherprogram.h"
#include "sideconnection.h"
#include "storage/databasefolder.h"
#include "storage/storagetable.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::OtherProgram;
using tivelmar::test::SideConnection;
using tivelmar::test::TestDatabase;

namespace {

// This is the name cursors open and the table file's name in the folder. Rows reached through
// EngineTestDatabase go by alunos instead, so the two names are not interchangeable.
const QString students = QStringLiteral("Alunos.DB");
const QString alunos = QStringLiteral("Alunos"); // the table, as EngineTestDatabase names it
// Only the end of the message: the expected text starts with the cursor's object name, which the
// tests put in front to check which cursor refused.
const QString lockedMessage = QStringLiteral("Record locked by another user.");

// Serves both fixtures because it asks nothing of them but databaseName(). The object name comes
// back as the prefix of error messages, so a second cursor in a test is given another name,
// TableRelatorio.
template <class Database>
std::unique_ptr<TTable> openCursor(const Database &db, const QString &name = QStringLiteral("TableAlunos"))
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(name);
    table->setDatabaseName(db.databaseName());
    table->setTableName(students);
    table->open();
    return table;
}

QString nameOf(const TTable &table)
{
    return table.fieldByName(QStringLiteral("NomeAluno"))->value().toString();
}

// Codes count up from 1 in the order of the list: Ana, Bruno gives Ana code 1 and Bruno code 2.
// Tests that expect a code in a message rely on that order.
void addStudents(TestDatabase &db, const QStringList &names)
{
    double code = 1;
    for (const QString &name : names)
        db.addRow(students, {{QStringLiteral("CodigoAluno"), code++}, {QStringLiteral("NomeAluno"), name}});
}

void addStudents(EngineTestDatabase &db, const QStringList &names)
{
    double code = 1;
    for (const QString &name : names)
        db.addRow(alunos, {{QStringLiteral("CodigoAluno"), code++}, {QStringLiteral("NomeAluno"), name}});
}

// Returns a marker text when f throws nothing, so a missing error shows up as a plain mismatch in
// QCOMPARE. An exception that is not an E passes through and fails the test. E cannot be deduced
// and so comes first; F is taken from the argument.
template <class E, class F> QString messageOf(F &&f)
{
    try {
        f();
    } catch (const E &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// Whether some holder has a lock on that byte of a lock file, asked without taking one.
bool isLockedInFile(const QString &path, qint64 key)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    // A lock file that is not there counts as unlocked, so a caller that polls while the file is
    // being made again simply goes on waiting.
    if (fd < 0)
        return false;
    // The braces zero the whole struct, which matters here: the F_OFD_ commands demand that l_pid
    // be 0 and fail otherwise.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // A record's key is the offset of its lock byte, one byte long: key 1 asks about byte 1 and
    // says nothing of the record with key 2.
    probe.l_start = key;
    probe.l_len = 1;
    // F_OFD_GETLK takes no lock. It sets l_type to F_UNLCK if the write lock could be had, and
    // otherwise describes the lock in the way. The descriptor opened above is a new open file
    // description, so open file description locks held elsewhere in this same process count as
    // conflicts too. A failed query reads as not locked.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// The second program: tests/data/cursorhelper, on the same database.
std::unique_ptr<OtherProgram> startOther(const EngineTestDatabase &db, const QStringList &arguments)
{
    // The database root goes in front of the caller's arguments, and the fixture's environment
    // goes along so that the helper reaches the same database. The caller owns the returned
    // process object.
    return std::make_unique<OtherProgram>(QStringLiteral(TIVELMAR_CURSOR_HELPER),
                                          QStringList{db.root()} + arguments, db.environment());
}

} // namespace

class TestRecordIntegrity : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the whole set of tests once for each global row, and QFETCH_GLOBAL reads the
    // row's engine. Tests about table files or their lock files skip themselves on the other
    // engine.
    void initTestCase_data() { EngineTestDatabase::addEngineRows(); }
    void secondEditOfRecordIsRefusedKeepingStateAndValues();
    void lockGoesWith_data();
    void lockGoesWith();
    void otherRecordsStayEditable();
    void tableLockWaitsForEditsAndStopsThem();
    void deleteOfRecordEditedElsewhereIsRefused();
    void keyOfDeletedRecordIsNeverGivenAgain();
    void staleEditNeverReachesAnotherRecord();
    void postOfRecordChangedMeanwhileDropsTheEditAndShowsTheRecordAsStored();
    void postOfRecordDeletedMeanwhileDropsTheEditAndMovesOffIt();
    void fileOfEarlierLayoutGetsItsKeyKeepingRecordsAndIndex();
    void readOnlyFileOfEarlierLayoutOpensUnchanged();
    void fileWithPrimaryKeyOfItsOwnIsRefusedUnchanged();
    void otherProgramsLockRefusesEditUntilPost_data();
    void otherProgramsLockRefusesEditUntilPost();
    void otherProgramsLockGoesWhenItIsKilled();
    void twoProgramsIncrementingLoseNoUpdate();
    void postWhoseReadAfterwardsFailsLeavesABrowsingCursor();
    void heldLocksAreTakenAgainInALockFileMadeAnew();
    void maintenanceLocksTheFileTheProgramsLockThroughALink();
};

void TestRecordIntegrity::secondEditOfRecordIsRefusedKeepingStateAndValues()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto first = openCursor(db);
    auto second = openCursor(db, QStringLiteral("TableRelatorio"));
    first->edit();
    first->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Ana Maria"));
    // Both cursors stand on Ana after opening, so this edit asks for the very record the first one
    // holds.
    QCOMPARE(messageOf<EDBEngineError>([&] { second->edit(); }),
             QStringLiteral("TableRelatorio: ") + lockedMessage);
    QCOMPARE(second->state(), TTable::State::Browse);
    // The first cursor's "Ana Maria" is not posted yet, so the second must still show "Ana". The
    // refusal must not disturb the first cursor either: its state and its typed value are checked
    // next.
    QCOMPARE(nameOf(*second), QStringLiteral("Ana"));
    QCOMPARE(first->state(), TTable::State::Edit);
    QCOMPARE(nameOf(*first), QStringLiteral("Ana Maria"));
}

// Each row names one way for an edit to end. The test tells the names apart with an if chain whose
// last branch, without a condition, is the delete, so a new row needs a branch of its own or it
// runs as a delete.
void TestRecordIntegrity::lockGoesWith_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("post") << "post";
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("close") << "close";
    QTest::newRow("destruction") << "destruction";
    QTest::newRow("delete") << "delete";
}

void TestRecordIntegrity::lockGoesWith()
{
    QFETCH(QString, ending);
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto first = openCursor(db);
    auto second = openCursor(db, QStringLiteral("TableRelatorio"));
    if (ending == u"delete")
        second->next(); // stands on Bruno, which becomes the first cursor's record after the delete
    first->edit();
    first->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Ana Maria"));
    if (ending == u"post")
        first->post();
    else if (ending == u"cancel")
        first->cancel();
    else if (ending == u"close")
        first->close();
    else if (ending == u"destruction")
        first.reset();
    else {
        first->deleteRecord();
        first->edit(); // Bruno: the lock on Ana went, the one on Bruno is taken
        // The second cursor has stood on Bruno since before the delete, so this refusal shows that
        // the lock moved along with the first cursor to its new record.
        QCOMPARE(messageOf<EDBEngineError>([&] { second->edit(); }),
                 QStringLiteral("TableRelatorio: ") + lockedMessage);
        // Frees Bruno again, because the steps shared by all rows now edit whatever record the
        // second cursor stands on, and here that is Bruno.
        first->cancel();
    }
    // Brings the second cursor up to date with what the first one posted or deleted before it
    // starts an edit of its own.
    second->refresh();
    second->edit();
    QCOMPARE(second->state(), TTable::State::Edit);
    second->fieldByName(QStringLiteral("PesoAluno"))->setValue(70.0);
    // Going through to a stored value shows more than the change of state: the record is free for
    // a whole edit, not just for its beginning.
    second->post();
    QCOMPARE(second->fieldByName(QStringLiteral("PesoAluno"))->value().toDouble(), 70.0);
}

void TestRecordIntegrity::otherRecordsStayEditable()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto first = openCursor(db);
    auto second = openCursor(db, QStringLiteral("TableRelatorio"));
    first->edit();
    // Leaves Ana, which the first cursor is editing, for Bruno. Locks go by record, so the two
    // edits can be open together.
    second->next();
    second->edit();
    QCOMPARE(second->state(), TTable::State::Edit);
    // Inserts do not wait for edits, nor for each other.
    first->cancel();
    // Both edits end here, so that the two inserts below start from browsing cursors.
    second->cancel();
    first->insert();
    second->insert();
    QCOMPARE(second->state(), TTable::State::Insert);
}

void TestRecordIntegrity::tableLockWaitsForEditsAndStopsThem()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"sqlite")
        QSKIP("about the table files alone");
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db);
    // Plays a maintenance program next to the cursor. It is given the path of the table file, not
    // of the lock file, whose name RecordLockFile works out itself.
    RecordLockFile maintenance(db.filePath(students));
    table->edit();
    // The attempt comes back with false at once instead of blocking; whoever wants the table must
    // ask again after the edit has ended.
    QVERIFY(!maintenance.tryLockTable());
    table->cancel();
    table->insert();
    // A record being inserted has no key yet to lock, but the insert still has to keep the table
    // lock away, just as an edit does.
    QVERIFY(!maintenance.tryLockTable());
    table->cancel();
    QVERIFY(maintenance.tryLockTable());
    // With the whole table locked, an edit gets the same message as for a single locked record,
    // although no other cursor is editing Ana.
    QCOMPARE(messageOf<EDBEngineError>([&] { table->edit(); }),
             QStringLiteral("TableAlunos: ") + lockedMessage);
    QCOMPARE(table->state(), TTable::State::Browse);
    QVERIFY(messageOf<EDBEngineError>([&] { table->insert(); }).contains(QStringLiteral("locked")));
    QCOMPARE(table->state(), TTable::State::Browse);
    maintenance.unlockTable();
    // The refused edit and insert left the cursor browsing and usable, so the same cursor can edit
    // as soon as the table lock is gone.
    table->edit();
    QCOMPARE(table->state(), TTable::State::Edit);
    // The lock file lies beside the table file under the same name with .lck added, here
    // Alunos.DB.lck.
    QVERIFY(QFile::exists(db.filePath(students) + QStringLiteral(".lck")));
}

void TestRecordIntegrity::deleteOfRecordEditedElsewhereIsRefused()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto first = openCursor(db);
    auto second = openCursor(db, QStringLiteral("TableRelatorio"));
    first->edit();
    // A delete needs the record's lock just as an edit does, so it is refused while the first
    // cursor edits Ana. Both rows must remain and the second cursor must not move.
    QCOMPARE(messageOf<EDBEngineError>([&] { second->deleteRecord(); }),
             QStringLiteral("TableRelatorio: ") + lockedMessage);
    QCOMPARE(db.rowCount(alunos), 2);
    QCOMPARE(nameOf(*second), QStringLiteral("Ana"));
}

void TestRecordIntegrity::keyOfDeletedRecordIsNeverGivenAgain()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db);
    // The last record is the telling case. If a new key were the highest one present plus one,
    // then with keys 1 and 2, deleting Bruno's 2 would leave 1 and the next record would get 2
    // again.
    table->last();
    // The bookmark is the record's key. It is kept here to be compared with the new key, and tried
    // as a bookmark once its record is gone.
    const QVariant bruno = table->bookmark();
    table->deleteRecord();
    table->close();
    EngineSession::reset(); // also after the file was closed and opened again
    table->open();
    table->insert();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Carla"));
    table->post();
    QVERIFY2(table->bookmark().toLongLong() > bruno.toLongLong(),
             qPrintable(QStringLiteral("new key %1, deleted key %2")
                            .arg(table->bookmark().toLongLong())
                            .arg(bruno.toLongLong())));
    QVERIFY(!table->bookmarkValid(bruno));
    table->deleteRecord(); // the highest key given stays, for a copy to start after it
    // Carla's key was the one right after Bruno's: if Bruno had 2, Carla had 3, and 3 is still
    // reported although both records are deleted.
    QCOMPARE(table->storageTable()->highestKeyGiven(), bruno.toLongLong() + 1);
    // bookmarkValid answers false for a deleted record, while gotoBookmark raises an error, of the
    // type EDatabaseError that is caught here.
    QCOMPARE(messageOf<EDatabaseError>([&] { table->gotoBookmark(bruno); }),
             QStringLiteral("TableAlunos: Record not found"));
}

void TestRecordIntegrity::staleEditNeverReachesAnotherRecord()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto stale = openCursor(db);
    // From here on this cursor keeps showing Bruno while the other one deletes him and adds Carla,
    // who takes his place as the last record.
    stale->last(); // Bruno
    auto other = openCursor(db, QStringLiteral("TableRelatorio"));
    other->last();
    other->deleteRecord();
    other->insert();
    other->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Carla"));
    other->post();
    // The edit has to look for the record by its key and find it gone. Had Carla been given
    // Bruno's key, or were the record found by its position, this edit would open on her record.
    const QString message = messageOf<EDBEngineError>([&] { stale->edit(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("deleted")),
             qPrintable(message));
    QCOMPARE(stale->state(), TTable::State::Browse);
    const QList<QVariantMap> rows = db.rows(alunos);
    QCOMPARE(rows.size(), 2);
    // Carla is stored untouched as the second of the two rows, after Ana.
    QCOMPARE(rows.at(1).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Carla"));
    // The next move finds the records as they are.
    stale->refresh();
    QCOMPARE(nameOf(*stale), QStringLiteral("Carla"));
}

void TestRecordIntegrity::postOfRecordChangedMeanwhileDropsTheEditAndShowsTheRecordAsStored()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db);
    table->edit();
    table->fieldByName(QStringLiteral("PesoAluno"))->setValue(61.0);
    // A program that takes no record locks changes the record under the edit.
    db.exec(alunos,
            QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Ana Lima' WHERE \"NomeAluno\" = 'Ana'"));
    // The table's record lock does not stop the UPDATE above, since plain SQL never asks for it.
    // The check made at Post is what finds the difference between the record as read and as
    // stored.
    const QString message = messageOf<EDBEngineError>([&] { table->post(); });
    // In plain words: which record (by its code and name as read), what happened, what to do.
    QCOMPARE(message,
             QStringLiteral("TableAlunos: O registro de código 1 (Ana) foi alterado por outro usuário "
                            "ou programa enquanto você o alterava. A sua alteração não foi salva; "
                            "o registro é mostrado como está gravado agora: faça a alteração "
                            "novamente."));
    // The edit is gone: the cursor browses the record as it is stored now, lock released.
    QCOMPARE(table->state(), TTable::State::Browse);
    // The name shown is the other program's, and the weight of 61 is gone from the cursor as well
    // as never written to the database. No half of the edit may survive in either place.
    QCOMPARE(nameOf(*table), QStringLiteral("Ana Lima"));
    QVERIFY(table->fieldByName(QStringLiteral("PesoAluno"))->value().isNull());
    QVERIFY(db.rows(alunos).at(0).value(QStringLiteral("PesoAluno")).isNull());
    auto other = openCursor(db, QStringLiteral("TableRelatorio"));
    other->edit(); // the record is free again
    other->cancel();
    // The person can move on and back, and make the change again.
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    table->prior();
    // The cursor now holds the record as stored, with "Ana Lima", so the check at Post has nothing
    // to object to and the weight goes in.
    table->edit();
    table->fieldByName(QStringLiteral("PesoAluno"))->setValue(61.0);
    table->post();
    QCOMPARE(db.rows(alunos).at(0).value(QStringLiteral("PesoAluno")).toDouble(), 61.0);
    // The other program's name and this cursor's weight stand side by side: the second attempt did
    // not write the old name back.
    QCOMPARE(db.rows(alunos).at(0).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Ana Lima"));
}

void TestRecordIntegrity::postOfRecordDeletedMeanwhileDropsTheEditAndMovesOffIt()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Caio")});
    auto table = openCursor(db);
    table->next();
    table->edit();
    table->fieldByName(QStringLiteral("PesoAluno"))->setValue(61.0);
    db.exec(alunos, QStringLiteral("DELETE FROM \"Alunos\" WHERE \"NomeAluno\" = 'Bruno'"));
    // Carla brings the table back to three rows: Ana, Caio and Carla. A count alone would
    // therefore not reveal an edit that landed on the wrong record, which is why the weight is
    // checked in each row below.
    db.exec(alunos, QStringLiteral("INSERT INTO \"Alunos\" (\"NomeAluno\") VALUES ('Carla')"));
    // The automatic post of a move meets the deletion: the move does not happen, the edit goes.
    const QString message = messageOf<EDBEngineError>([&] { table->prior(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: O registro de código 2 (Bruno) foi excluído por "
                                               "outro usuário ou programa")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("faça a alteração novamente")), qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Caio")); // the record after the deleted one
    const QList<QVariantMap> rows = db.rows(alunos);
    QCOMPARE(rows.size(), 3);
    for (const QVariantMap &row : rows)
        QVERIFY(row.value(QStringLiteral("PesoAluno")).isNull()); // nothing landed anywhere
    // Bruno's place is gone, so one step back from Caio leads straight to Ana.
    table->prior();
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
}

void TestRecordIntegrity::fileOfEarlierLayoutGetsItsKeyKeepingRecordsAndIndex()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"sqlite")
        QSKIP("about the table files alone");
    TestDatabase db(false);
    // The table declares no key, so SQLite numbers the rows itself: Carla 1, Ana 2, Bruno 3.
    // Deleting Ana leaves a gap, which tells row ids that were kept, 1 and 3, from rows that were
    // numbered afresh, 1 and 2.
    db.createFile(students, {QStringLiteral("CREATE TABLE Alunos (CodigoAluno FLOAT, NomeAluno VARCHAR(50))"),
                             QStringLiteral("CREATE INDEX IndexCodigoAluno ON Alunos (CodigoAluno)"),
                             QStringLiteral("INSERT INTO Alunos VALUES (3, 'Carla')"),
                             QStringLiteral("INSERT INTO Alunos VALUES (1, 'Ana')"),
                             QStringLiteral("INSERT INTO Alunos VALUES (2, 'Bruno')"),
                             QStringLiteral("DELETE FROM Alunos WHERE NomeAluno = 'Ana'")});
    auto table = openCursor(db);
    QCOMPARE(table->fields().size(), 2); // the key is no field
    QCOMPARE(nameOf(*table), QStringLiteral("Carla"));
    QCOMPARE(table->bookmark().toLongLong(), 1);
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    QCOMPARE(table->bookmark().toLongLong(), 3); // the row id became the key
    table->setIndexName(QStringLiteral("IndexCodigoAluno"));
    table->first();
    // By code, Bruno with 2 comes before Carla with 3, the reverse of their order by key, so this
    // shows that the index is really in use.
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    table->deleteRecord();
    table->insert();
    table->post();
    // Bruno had the highest key, 3, and only Carla's 1 was left when the new record came. The new
    // key must still be above 3, in a file brought over from the earlier layout too.
    QVERIFY(table->bookmark().toLongLong() > 3);

    // Reads the file directly, since the cursor does not show the key among its fields.
    SideConnection file(db.filePath(students));
    QCOMPARE(
        file.scalar(QStringLiteral("SELECT name FROM pragma_table_info('Alunos') WHERE pk = 1")).toString(),
        QStringLiteral("tivelmar_key"));
    // Besides SQLite's own tables, the file holds its table and the deleted record it keeps.
    QCOMPARE(file.scalar(QStringLiteral(
                             "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE "
                             "type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name)"))
                 .toString(),
             QStringLiteral("Alunos tivelmar_deleted"));
    // Bruno was deleted through the cursor and is kept here. Ana was deleted by plain SQL before
    // the cursor first opened the file, so there was nothing of her left to keep.
    QCOMPARE(file.scalar(QStringLiteral("SELECT NomeAluno FROM tivelmar_deleted")).toString(),
             QStringLiteral("Bruno"));
    QCOMPARE(file.scalar(QStringLiteral("SELECT name FROM pragma_index_info('IndexCodigoAluno')")).toString(),
             QStringLiteral("CodigoAluno"));
}

void TestRecordIntegrity::readOnlyFileOfEarlierLayoutOpensUnchanged()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"sqlite")
        QSKIP("about the table files alone");
    TestDatabase db(false);
    db.createFile(students, {QStringLiteral("CREATE TABLE Alunos (CodigoAluno FLOAT, NomeAluno VARCHAR(50))"),
                             QStringLiteral("INSERT INTO Alunos VALUES (1, 'Ana')")});
    // This has to come after createFile, which still needs to write. With the file read-only,
    // opening cannot add the key column, so the cursor must make do with the table as it is.
    QFile::setPermissions(db.filePath(students), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    auto table = openCursor(db);
    QVERIFY(table->isReadOnly());
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    QCOMPARE(messageOf<EDatabaseError>([&] { table->edit(); }),
             QStringLiteral("TableAlunos: Cannot modify a read-only dataset"));
    SideConnection file(db.filePath(students));
    // Still the two columns the table was made with; a third would be an added key.
    QCOMPARE(file.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('Alunos')")).toInt(), 2);
}

void TestRecordIntegrity::fileWithPrimaryKeyOfItsOwnIsRefusedUnchanged()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"sqlite")
        QSKIP("about the table files alone");
    TestDatabase db(false);
    // A table can have just one primary key, and this one has already given it to Codigo, so there
    // is no room for the key that opening would add.
    db.createFile(students,
                  {QStringLiteral("CREATE TABLE Alunos (Codigo INTEGER PRIMARY KEY, NomeAluno VARCHAR(50))"),
                   QStringLiteral("INSERT INTO Alunos VALUES (7, 'Ana')")});
    // Built step by step instead of through openCursor, because the error is expected from open()
    // itself, which has to run inside messageOf.
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("TableAlunos"));
    table->setDatabaseName(db.databaseName());
    table->setTableName(students);
    const QString message = messageOf<EDBEngineError>([&] { table->open(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("primary key of its own")),
             qPrintable(message));
    QVERIFY(!table->isActive());
    SideConnection file(db.filePath(students));
    QCOMPARE(file.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('Alunos')")).toInt(), 2);
    QCOMPARE(file.scalar(QStringLiteral("SELECT NomeAluno FROM Alunos WHERE Codigo = 7")).toString(),
             QStringLiteral("Ana"));
}

// lockFile says what happens to the lock file while the other program holds its lock.
// lockedHereBefore says whether this program already had the file open by then; in the last row it
// has not, so it first meets the file after the removal.
void TestRecordIntegrity::otherProgramsLockRefusesEditUntilPost_data()
{
    QTest::addColumn<QString>("lockFile");
    QTest::addColumn<bool>("lockedHereBefore");
    QTest::newRow("lock file left alone") << "" << false;
    QTest::newRow("lock file removed meanwhile") << "remove" << true;
    QTest::newRow("lock file replaced meanwhile") << "replace" << true;
    QTest::newRow("lock file removed before this program locks") << "remove" << false;
}

void TestRecordIntegrity::otherProgramsLockRefusesEditUntilPost()
{
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QString, lockFile);
    QFETCH(bool, lockedHereBefore);
    // Removing or replacing a lock file means something only where there is one, so those rows are
    // skipped on the other engine.
    if (!lockFile.isEmpty() && engine != u"sqlite")
        QSKIP("about the lock files of the table files");
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db);
    // The fallback covers a database name that resolves to no folder. The path is then of no use,
    // but the rows that touch the lock file have already been skipped on the other engine.
    const QString lockPath =
        databasefolder::resolve(db.databaseName()).value_or(QString()) + QStringLiteral("/Alunos.DB.lck");
    if (lockedHereBefore) {
        table->edit(); // this program has the lock file open from here on
        table->cancel();
    }
    const QVariant ana = table->bookmark();
    const auto other = startOther(db, {QStringLiteral("edit"), ana.toString()});
    // Waiting for this line makes sure that the other program holds its lock on Ana before the
    // test touches the lock file or tries an edit.
    QCOMPARE(other->line(), QStringLiteral("editing"));
    if (lockFile == u"remove") {
        // Removing the file takes away just its name. The other program's lock lives on in the
        // file it has open, while a program that opens the path from now on gets a different file
        // without that lock.
        QVERIFY(QFile::remove(lockPath));
    } else if (lockFile == u"replace") {
        QFile fresh(lockPath + QStringLiteral(".new"));
        QVERIFY(fresh.open(QIODevice::WriteOnly));
        fresh.close();
        // std::rename puts the new file in the place of the old one in a single step;
        // QFile::rename would refuse because the target exists.
        QVERIFY(std::rename(QFile::encodeName(fresh.fileName()).constData(),
                            QFile::encodeName(lockPath).constData()) == 0);
    }
    // The other program notices while it waits, as a window does, and locks Ana in the new file.
    if (!lockFile.isEmpty() && !lockedHereBefore)
        QTRY_VERIFY_WITH_TIMEOUT(isLockedInFile(lockPath, ana.toLongLong()), 20'000);

    // The other program's edit holds, whatever became of the lock file meanwhile.
    QCOMPARE(messageOf<EDBEngineError>([&] { table->edit(); }),
             QStringLiteral("TableAlunos: ") + lockedMessage);
    QCOMPARE(table->state(), TTable::State::Browse);
    table->next();
    table->edit(); // Bruno is free
    if (!lockFile.isEmpty()) {
        // Made again, and Bruno locked in the file at the path, where every newcomer looks.
        RecordLockFile newcomer(lockPath.chopped(4));
        // The newcomer was given the path without its last four characters, .lck, since
        // RecordLockFile adds them itself. It opens the file that is at the path now, so its
        // refusal proves that the lock on Bruno is in that file and not in one that has lost its
        // name.
        QVERIFY(!newcomer.tryLockRecord(table->bookmark().toLongLong()));
    }
    table->cancel();
    other->tell(QStringLiteral("post Ana Paula"));
    // Once this line has come, the record is written and its lock released, so the edit below
    // cannot run ahead of the post.
    QCOMPARE(other->line(), QStringLiteral("posted"));
    table->first();
    table->edit();
    // The edit starts from the value the other program stored, not from the "Ana" this cursor had
    // read when it opened.
    QCOMPARE(nameOf(*table), QStringLiteral("Ana Paula"));
    table->cancel();
    other->tell(QStringLiteral("quit"));
    QVERIFY(other->waitForEnd(10000));
}

void TestRecordIntegrity::otherProgramsLockGoesWhenItIsKilled()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db);
    const auto other = startOther(db, {QStringLiteral("edit"), table->bookmark().toString()});
    QCOMPARE(other->line(), QStringLiteral("editing"));
    QCOMPARE(messageOf<EDBEngineError>([&] { table->edit(); }),
             QStringLiteral("TableAlunos: ") + lockedMessage);
    // A killed process gets no chance to unlock or cancel anything, so the lock has to end with
    // the process itself.
    other->kill();
    if (engine == u"sqlite") {
        table->edit(); // the lock file's lock goes with the process at once
    } else {
        // The server ends the session when it sees the socket closed: at once, or nearly.
        QTRY_COMPARE_WITH_TIMEOUT(messageOf<EDBEngineError>([&] { table->edit(); }),
                                  QStringLiteral("<no error>"), 5000);
    }
    // Whichever way the lock went, the cursor that was refused before now holds the edit.
    QCOMPARE(table->state(), TTable::State::Edit);
}

void TestRecordIntegrity::twoProgramsIncrementingLoseNoUpdate()
{
    constexpr int times = 150;
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    db.addRow(alunos, {{QStringLiteral("NomeAluno"), QStringLiteral("Contador")},
                       {QStringLiteral("PesoAluno"), 0.0}});
    // Both programs are started before either is waited for, so that their increments of the one
    // record can overlap.
    const auto one = startOther(db, {QStringLiteral("increment"), QString::number(times)});
    const auto two = startOther(db, {QStringLiteral("increment"), QString::number(times)});
    QCOMPARE(one->line(60000), QStringLiteral("done %1").arg(times));
    QCOMPARE(two->line(60000), QStringLiteral("done %1").arg(times));
    // 150 increments from each program make 300. Had both once read 10 and both written 11, one
    // increment would be lost and the sum would fall short.
    QCOMPARE(db.rows(alunos).at(0).value(QStringLiteral("PesoAluno")).toDouble(), 2.0 * times);
}

void TestRecordIntegrity::postWhoseReadAfterwardsFailsLeavesABrowsingCursor()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"sqlite")
        QSKIP("about the table files alone");
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    // Kept short because the cursor is about to meet a file that stays locked until the test
    // itself lets go: the wait can only end in the error, so a long one would just slow the test.
    EngineSession::instance().setBusyTimeout(100);
    auto table = openCursor(db);
    // Another program takes the file for itself as soon as the record is written, before the
    // cursor reads it back.
    SideConnection other(db.filePath(students));
    // Listens to the cursor's changes of state as a data-aware control would, and runs grab from
    // inside them. The check for an empty grab is needed because the link is attached, and the
    // edit begun, before grab is set.
    struct Grabber : DataLink {
        std::function<void()> grab;
        void editingChanged() override
        {
            if (grab)
                grab();
        }
    } grabber;
    TDataSource source;
    source.setDataSet(table.get());
    grabber.setDataSource(&source);
    table->edit();
    table->fieldByName(QStringLiteral("PesoAluno"))->setValue(61.0);
    bool grabbed = false;
    // Set after edit(), so that it meets the changes of state made by post(). The return to Browse
    // is the moment between writing the record and reading it back. It must take the file just
    // once: a second BEGIN inside the open transaction would fail and turn grabbed back to false.
    grabber.grab = [&] {
        if (table->state() == TTable::State::Browse && !grabbed)
            grabbed = other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    };
    const QString message = messageOf<EDBEngineError>([&] { table->post(); });
    QVERIFY(grabbed);
    // post() raises an error although the record is written, because reading it back met the
    // exclusive lock. The cursor must nevertheless be out of the edit, unmodified and still on
    // Ana.
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("locked")),
             qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Browse);
    QVERIFY(!table->isModified());
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    // The file has to be let go before the rows are read below, or that read would meet the same
    // lock.
    QVERIFY(other.exec(QStringLiteral("COMMIT")));
    // The value is stored, so the error told of the reading alone and the edit does not need to be
    // made again.
    QCOMPARE(db.rows(students).at(0).value(QStringLiteral("PesoAluno")).toDouble(), 61.0);
    table->refresh();
    QCOMPARE(table->fieldByName(QStringLiteral("PesoAluno"))->value().toDouble(), 61.0);
    // Nothing of the edit holds on: another cursor may edit the record.
    auto second = openCursor(db, QStringLiteral("TableRelatorio"));
    second->edit();
    QCOMPARE(second->state(), TTable::State::Edit);
}

void TestRecordIntegrity::heldLocksAreTakenAgainInALockFileMadeAnew()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"sqlite")
        QSKIP("about the lock files of the table files");
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    const QString lockFile = db.filePath(students) + QStringLiteral(".lck");
    RecordLockFile holder(db.filePath(students));
    // The lock file knows nothing of the records: no record with key 5 exists in this table, and
    // the lock is granted all the same.
    QVERIFY(holder.tryLockRecord(5));
    QVERIFY(holder.tryLockInsert());
    QVERIFY(QFile::remove(lockFile));
    QVERIFY(holder.tryLockRecord(6)); // noticed here: made again, 5 and the insert taken again
    // A second object in the same program counts as another holder. It opens the file made anew
    // and finds 5 and 6 taken there, while 7, which nobody asked for, is free.
    RecordLockFile other(db.filePath(students));
    QVERIFY(!other.tryLockRecord(5));
    QVERIFY(!other.tryLockRecord(6));
    QVERIFY(!other.tryLockTable());
    QVERIFY(other.tryLockRecord(7));

    // Another holder took a held record in the new file before this one noticed: it says so, and
    // takes no new lock until it lets that record go.
    RecordLockFile late(db.filePath(students));
    QVERIFY(late.tryLockRecord(9));
    QVERIFY(QFile::remove(lockFile));
    RecordLockFile newcomer(db.filePath(students));
    // This succeeds because the file at the path is new and late has not noticed yet. For the
    // moment both believe they hold record 9, each in a file of its own.
    QVERIFY(newcomer.tryLockRecord(9));
    const QString message = messageOf<EDBEngineError>([&] { late.tryLockRecord(10); });
    QVERIFY2(message.contains(QStringLiteral("was removed or replaced")) &&
                 message.contains(QStringLiteral("the record with key 9")),
             qPrintable(message));
    // The conflict stays until it is settled: asked for 11, late gives the same message as for 10,
    // still naming record 9 as the one it lost.
    QCOMPARE(messageOf<EDBEngineError>([&] { late.tryLockRecord(11); }), message);
    late.unlockRecord(9);
    QVERIFY(late.tryLockRecord(11));
    // The refusal shows that late, after letting 9 go, took 11 in the file the newcomer uses and
    // not in the removed one.
    QVERIFY(!newcomer.tryLockRecord(11));
}

void TestRecordIntegrity::maintenanceLocksTheFileTheProgramsLockThroughALink()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"sqlite")
        QSKIP("about the lock files of the table files");
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    // The student file kept on another disk, reached through a link in the database folder.
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(QStringLiteral("Alunos.DB"));
    QVERIFY(QFile::rename(db.filePath(students), real));
    QVERIFY(QFile::link(real, db.filePath(students)));
    auto table = openCursor(db);
    table->edit();
    RecordLockFile maintenance(db.filePath(students)); // as restore and copy name it
    // The lock file is named after the file the link leads to. If the cursor and the maintenance
    // program each went by the path they were given, they could lock two different files and never
    // notice one another. The expected path is made canonical because the temporary folder may
    // itself be reached through a link.
    QCOMPARE(maintenance.lockFilePath(), QFileInfo(real).canonicalFilePath() + QStringLiteral(".lck"));
    // The cursor opened the table through the link, and its edit still keeps the table lock away;
    // after the cancel the same attempt succeeds.
    QVERIFY(!maintenance.tryLockTable());
    table->cancel();
    QVERIFY(maintenance.tryLockTable());
}

// Makes a main function with a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecordIntegrity)
#include "tst_recordintegrity.moc"
