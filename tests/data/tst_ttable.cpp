/*
 * Drives a table cursor through opening, moving, editing, posting, filtering and bookmarking, and
 * checks after those steps both what the cursor shows and what the database file holds. A typical
 * test fills a fresh test database, opens a cursor on one of its files, acts on it, then reads the
 * rows back past the cursor, through the database helper or a second connection. Listeners hang on
 * a data source that points at the cursor; they record the notifications they get and can play a
 * control with text still to hand over. The default locale is shared by the whole process and
 * decides how typed numbers and dates are read, so it is set again before a test runs.
 */
#include "core/errors.h"
#include "data/enginesession.h"
#include "data/tdatasource.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "recordinglink.h"
#include "sideconnection.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tivelmar;
using tivelmar::test::RecordingLink;
using tivelmar::test::TestDatabase;

namespace {

// This is the file name that a cursor takes as its table name. SQL written in the tests names the
// table inside the file, which is Alunos without the extension.
const QString students = QStringLiteral("Alunos.DB");
const QString attendance = QStringLiteral("Presenca.DB");

// A cursor on one of the test database's files, without a declared list, opened.
std::unique_ptr<TTable> openCursor(const TestDatabase &db, const QString &file,
                                   const QString &name = QStringLiteral("TableAlunos"))
{
    // The name, database and file must be in place before open(). The object name matters to the
    // tests as well: error messages start with it and the names of the field objects are built
    // from it, so changing the default breaks the expected texts.
    auto table = std::make_unique<TTable>();
    table->setObjectName(name);
    table->setDatabaseName(db.databaseName());
    table->setTableName(file);
    table->open();
    return table;
}

// Reads the field's current value rather than the file, so during an edit or insert it gives the
// unposted text. A null value comes back as an empty string.
QString nameOf(const TTable &table)
{
    return table.fieldByName(QStringLiteral("NomeAluno"))->value().toString();
}

// Gives the names the codes 1, 2, 3 and so on, in list order. In a fresh file the rowids run the
// same way, and tests rely on that when they address the second name as rowid 2. The counter is a
// double because CodigoAluno is a number field that holds floating point values.
void addStudents(TestDatabase &db, const QStringList &names)
{
    double code = 1;
    for (const QString &name : names)
        db.addRow(students, {{QStringLiteral("CodigoAluno"), code++}, {QStringLiteral("NomeAluno"), name}});
}

// Runs the callable and returns the message of the error it raises. Just E and types derived from
// it are caught; another exception escapes and fails the test, so the error type is checked along
// with the text. When nothing is raised, the marker text makes the comparison fail with a readable
// result.
template <class E, class F> QString messageOf(F &&f)
{
    try {
        f();
    } catch (const E &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// QtTest runs the private slots as tests, apart from init() and those ending in _data. A _data
// slot runs ahead of the test it shares its name with and supplies the rows that test is repeated
// for; the column names there must match the QFETCH names in the test.
class TestTTable : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and before each data row, so a locale set by
    // fieldTextFollowsDefaultLocale does not leak into the tests after it. Texts such as "61,5"
    // and "05/03/2025" are readable just because of this setting.
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void openStandsOnFirstRecordInBrowse();
    void nextAndPriorStopAtTheEnds();
    void insertPostStoresRecordThatStaysCurrent();
    void editPostRewritesOnlyThatRecord();
    void deleteMovesToNextElsePrevious_data();
    void deleteMovesToNextElsePrevious();
    void deleteOfOnlyRecordLeavesEmptyTable();
    void deleteOnEmptyTableRaisesEmptyDatasetError();
    void deleteInInsertActsAsCancel();
    void deleteInEditDropsTheChanges();
    void movesInEmptyTableDoNothing();
    void insertCancelReturnsToRecordThatWasCurrent();
    void editOnEmptyTableActsAsInsert();
    void editInEditOrInsertDoesNothing_data();
    void editInEditOrInsertDoesNothing();
    void cancelDropsTheChanges();
    void postOutsideEditRaisesNotInEditMode();
    void setValueOutsideEditRaisesNotInEditMode();
    void operationsOnClosedCursorRaise();
    void moveWithChangedRecordPostsItFirst_data();
    void moveWithChangedRecordPostsItFirst();
    void moveWithUnchangedRecordCancelsIt_data();
    void moveWithUnchangedRecordCancelsIt();
    void postWritesPendingControlsFirst();
    void failingControlStopsPostAndMove_data();
    void failingControlStopsPostAndMove();
    void lockedFilePostFailsLeavingStateValuesAndFile();
    void postOfRecordDeletedByOtherProgramMovesOffIt();
    void recordHoldingTextThatIsNotUtf8CanBeSaved_data();
    void recordHoldingTextThatIsNotUtf8CanBeSaved();
    void closeDropsUnpostedRecord();
    void linksAreToldOfEveryRecordChange_data();
    void linksAreToldOfEveryRecordChange();
    void stateChangesAreToldToLinks();
    void fieldChangeIsToldToLinks();
    void refusedTextKeepsOldValue_data();
    void refusedTextKeepsOldValue();
    void textIsCutToFieldSize_data();
    void textIsCutToFieldSize();
    void valuesAreStoredExactly_data();
    void valuesAreStoredExactly();
    void largeTextInMemoColumnIsStoredWhole();
    void bookmarkReturnsToNotedRecord();
    void bookmarkOfDeletedRecordIsNotValid();
    void filterShowsOnlyMatchingRecords_data();
    void filterShowsOnlyMatchingRecords();
    void badFilterIsRefused_data();
    void badFilterIsRefused();
    void filterCanBeNotedAndPutBack();
    void disabledControlsAreToldNothingUntilLastEnable();
    void recordPostedThroughOneCursorIsSeenByAnother();
    void recordWrittenByAnotherProgramIsSeenAtNextRead();
    void indexOrdersByItsColumnsThenRowid();
    void steppingCrossesReadAheadBatches_data();
    void steppingCrossesReadAheadBatches();
    void dataSourceEditStartsEditWhenAutoEditIsOn();
    void masterSourceWithoutFieldsLinksNothing();
    void automaticPostRefusedByEngineStopsTheMove_data();
    void automaticPostRefusedByEngineStopsTheMove();
    void refusedPostWritesNothing();
    void editOfRecordDeletedMeanwhileFails();
    void fieldTextFollowsDefaultLocale_data();
    void fieldTextFollowsDefaultLocale();
};

void TestTTable::openStandsOnFirstRecordInBrowse()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    QVERIFY(table->bof());
    QVERIFY(!table->isEmpty());
    // No field list was declared, so the fields come from the columns of the file. A column added
    // to the test schema changes this count, and may shift the position used on the next line.
    QCOMPARE(table->fields().size(), 32);
    // The field object is named after the cursor and the column, with the hyphen of E-mailAluno
    // left out.
    QCOMPARE(table->fields().at(6)->objectName(), QStringLiteral("TableAlunosEmailAluno"));
}

// A step past either end raises nothing: the cursor stays on the last or first record and reports
// eof or bof.
void TestTTable::nextAndPriorStopAtTheEnds()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    table->next();
    // The step before this one already reached Carla. This one finds no record after her, leaves
    // her current and turns eof on.
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Carla"));
    QVERIFY(table->eof());
    table->prior();
    table->prior();
    // Two steps back lead from Carla through Bruno to Ana; this third one has nowhere to go and
    // leaves the cursor on Ana.
    table->prior();
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    QVERIFY(table->bof());
}

void TestTTable::insertPostStoresRecordThatStaysCurrent()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    table->insert();
    QCOMPARE(table->state(), TTable::State::Insert);
    // An insert starts with blank fields, not with a copy of Ana, who was current when it began.
    QVERIFY(table->fieldByName(QStringLiteral("NomeAluno"))->isNull());
    table->fieldByName(QStringLiteral("NomeAluno"))->setAsText(QStringLiteral("Carla"));
    table->fieldByName(QStringLiteral("PesoAluno"))->setAsText(QStringLiteral("61,5"));
    // Day comes first under the Brazilian locale: this is 5 March 2025, and the file is expected
    // to hold it as 2025-03-05.
    table->fieldByName(QStringLiteral("DataInicioAluno"))->setAsText(QStringLiteral("05/03/2025"));
    table->post();
    QCOMPARE(table->state(), TTable::State::Browse);
    // After the post the cursor stands on the new record and does not go back to Ana, where the
    // insert was started.
    QCOMPARE(nameOf(*table), QStringLiteral("Carla"));
    const QList<QVariantMap> rows = db.rows(students);
    QCOMPARE(rows.size(), 3);
    // The new record has the highest rowid, so it is the third row although it was inserted while
    // the first was current.
    QCOMPARE(rows.at(2).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Carla"));
    QCOMPARE(rows.at(2).value(QStringLiteral("PesoAluno")).toDouble(), 61.5);
    QCOMPARE(rows.at(2).value(QStringLiteral("DataInicioAluno")).toString(), QStringLiteral("2025-03-05"));
    // A field nobody filled in is stored as null, not as an empty text.
    QVERIFY(rows.at(2).value(QStringLiteral("UF")).isNull());
}

// The middle record is edited so that a post hitting a neighbour, or more than one row, would show
// in the list of names.
void TestTTable::editPostRewritesOnlyThatRecord()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    table->edit();
    QCOMPARE(table->state(), TTable::State::Edit);
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Beatriz"));
    table->post();
    QCOMPARE(nameOf(*table), QStringLiteral("Beatriz"));
    const QList<QVariantMap> rows = db.rows(students);
    QStringList names;
    for (const QVariantMap &row : rows)
        names.append(row.value(QStringLiteral("NomeAluno")).toString());
    QCOMPARE(names, (QStringList{QStringLiteral("Ana"), QStringLiteral("Beatriz"), QStringLiteral("Carla")}));
    // The code was not touched by the edit and must survive the rewrite of its record.
    QCOMPARE(rows.at(1).value(QStringLiteral("CodigoAluno")).toDouble(), 2.0);
}

// The steps column says how many times next() is called before the delete. With 1 the cursor is on
// Bruno, and his removal makes Carla current; with 2 it is on Carla, who has no successor, so it
// falls back to Bruno.
void TestTTable::deleteMovesToNextElsePrevious_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("first: next becomes current") << 0 << "Bruno" << QStringList{"Bruno", "Carla"};
    QTest::newRow("middle: next becomes current") << 1 << "Carla" << QStringList{"Ana", "Carla"};
    QTest::newRow("last: previous becomes current") << 2 << "Bruno" << QStringList{"Ana", "Bruno"};
}

void TestTTable::deleteMovesToNextElsePrevious()
{
    QFETCH(int, steps);
    QFETCH(QString, expected);
    QFETCH(QStringList, left);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    for (int i = 0; i < steps; ++i)
        table->next();
    table->deleteRecord();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), expected);
    QStringList names;
    // The names are read from the file, so the test also catches a cursor that moves correctly but
    // removes the wrong row.
    for (const QVariantMap &row : db.rows(students))
        names.append(row.value(QStringLiteral("NomeAluno")).toString());
    QCOMPARE(names, left);
}

void TestTTable::deleteOfOnlyRecordLeavesEmptyTable()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    table->deleteRecord();
    QVERIFY(table->isEmpty());
    // An empty table is at both ends at once, which lets a loop in either direction stop before
    // its first step.
    QVERIFY(table->bof() && table->eof());
    // The fields remain when the last record goes; they merely hold null.
    QVERIFY(table->fieldByName(QStringLiteral("NomeAluno"))->isNull());
    QCOMPARE(db.rowCount(students), 0);
}

void TestTTable::deleteOnEmptyTableRaisesEmptyDatasetError()
{
    TestDatabase db;
    auto table = openCursor(db, students);
    QCOMPARE(messageOf<EDatabaseError>([&] { table->deleteRecord(); }),
             QStringLiteral("TableAlunos: Cannot perform this operation on an empty dataset"));
    // The refused delete must leave the cursor open and browsing.
    QCOMPARE(table->state(), TTable::State::Browse);
}

void TestTTable::deleteInInsertActsAsCancel()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    // Moving to Bruno first makes the later check meaningful: had the insert begun on Ana, going
    // back to the noted record and going to the first one would look alike.
    table->next();
    table->insert();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Novo"));
    // The record being inserted is not in the file yet, so there is nothing to remove. The insert
    // is dropped, Bruno is current again and both stored rows remain.
    table->deleteRecord();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    QCOMPARE(db.rowCount(students), 2);
}

void TestTTable::deleteInEditDropsTheChanges()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    table->edit();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Mudado"));
    // Unlike a delete during an insert, this removes the stored record under the edit. The typed
    // text must not be posted on the way, so neither Ana nor Mudado is left in the file.
    table->deleteRecord();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    const QList<QVariantMap> rows = db.rows(students);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Bruno"));
}

void TestTTable::movesInEmptyTableDoNothing()
{
    TestDatabase db;
    auto table = openCursor(db, students);
    // A listener is attached so that the moves are made with someone to notify while there is no
    // record to show.
    RecordingLink link;
    TDataSource source;
    source.setDataSet(table.get());
    link.setDataSource(&source);
    table->next();
    table->prior();
    table->first();
    table->last();
    QVERIFY(table->isEmpty());
    QCOMPARE(table->state(), TTable::State::Browse);
    QVERIFY(table->bof() && table->eof());
}

void TestTTable::insertCancelReturnsToRecordThatWasCurrent()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    table->insert();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Novo"));
    // Cancelling an insert brings back Bruno, the record that was current when it began, and not
    // the first or the last one.
    table->cancel();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    QCOMPARE(db.rowCount(students), 3);
}

void TestTTable::editOnEmptyTableActsAsInsert()
{
    TestDatabase db;
    auto table = openCursor(db, students);
    table->edit();
    // With no record to edit, edit() starts an insert, and the post that follows adds a row
    // instead of rewriting one.
    QCOMPARE(table->state(), TTable::State::Insert);
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Primeira"));
    table->post();
    QCOMPARE(db.rowCount(students), 1);
    QCOMPARE(nameOf(*table), QStringLiteral("Primeira"));
}

void TestTTable::editInEditOrInsertDoesNothing_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("edit") << false;
    QTest::newRow("insert") << true;
}

void TestTTable::editInEditOrInsertDoesNothing()
{
    QFETCH(bool, inserting);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    // Both ways into a changeable record are tried, since the second edit() has to leave either
    // state as it is.
    inserting ? table->insert() : table->edit();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Digitado"));
    TDataSource source;
    source.setDataSet(table.get());
    // The listener is attached after the record was opened and changed, so an event it holds can
    // come just from the second edit(). None is expected: a repeated edit() neither reloads the
    // record nor tells the controls to redraw.
    RecordingLink link;
    link.setDataSource(&source);
    table->edit();
    QCOMPARE(table->state(), inserting ? TTable::State::Insert : TTable::State::Edit);
    QCOMPARE(nameOf(*table), QStringLiteral("Digitado"));
    QVERIFY(link.events.isEmpty());
}

void TestTTable::cancelDropsTheChanges()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    table->cancel(); // in browse: nothing
    QCOMPARE(table->state(), TTable::State::Browse);
    table->edit();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Mudado"));
    // Setting a value marks the record as changed. That mark decides whether a later move posts
    // the record or cancels it.
    QVERIFY(table->isModified());
    table->cancel();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    // The field and the file are checked separately: the first shows that the typed text was
    // thrown away, the second that it was never written.
    QCOMPARE(db.rows(students).at(0).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Ana"));
}

// A post needs an open edit or insert. In browse it raises an error instead of passing silently,
// unlike cancel(), which does nothing there.
void TestTTable::postOutsideEditRaisesNotInEditMode()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    QCOMPARE(messageOf<EDatabaseError>([&] { table->post(); }),
             QStringLiteral("TableAlunos: Dataset not in edit or insert mode"));
}

void TestTTable::setValueOutsideEditRaisesNotInEditMode()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    TField *name = table->fieldByName(QStringLiteral("NomeAluno"));
    QCOMPARE(messageOf<EDatabaseError>([&] { name->setValue(QStringLiteral("X")); }),
             QStringLiteral("TableAlunos: Dataset not in edit or insert mode"));
    // Both setters are tried because they take different ways in, one with a ready value and one
    // with text to convert. Neither may start an edit by itself, so the stored name is still there
    // afterwards.
    QCOMPARE(messageOf<EDatabaseError>([&] { name->setAsText(QStringLiteral("X")); }),
             QStringLiteral("TableAlunos: Dataset not in edit or insert mode"));
    QCOMPARE(name->value().toString(), QStringLiteral("Ana"));
}

void TestTTable::operationsOnClosedCursorRaise()
{
    TestDatabase db;
    TTable table;
    table.setObjectName(QStringLiteral("TablePresenca"));
    // The cursor is never opened nor given a database or file, so the state check has to come
    // before work that would need them.
    QCOMPARE(messageOf<EDatabaseError>([&] { table.next(); }),
             QStringLiteral("TablePresenca: Cannot perform this operation on a closed dataset"));
    // A closed cursor without a declared list has no fields. The lookup therefore fails with the
    // message about the missing field, not with the one about the closed dataset.
    QCOMPARE(messageOf<EDatabaseError>([&] { table.fieldByName(QStringLiteral("Mes")); }),
             QStringLiteral("TablePresenca: Field 'Mes' not found"));
}

void TestTTable::moveWithChangedRecordPostsItFirst_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("inserting");
    // Five operations, each after an edit and after an insert, make ten rows. Insert belongs here
    // because it too leaves the current record.
    for (const char *operation : {"next", "prior", "first", "last", "insert"}) {
        QTest::addRow("%s after edit", operation) << QString::fromLatin1(operation) << false;
        QTest::addRow("%s after insert", operation) << QString::fromLatin1(operation) << true;
    }
}

// Calls the cursor method named in a data row, so one test body can serve several operations. A
// name not listed marks the test as failed, but QFAIL returns from this function alone and the
// calling test goes on to its own checks.
static void run(TTable &table, const QString &operation)
{
    if (operation == u"next")
        table.next();
    else if (operation == u"prior")
        table.prior();
    else if (operation == u"first")
        table.first();
    else if (operation == u"last")
        table.last();
    else if (operation == u"insert")
        table.insert();
    else if (operation == u"post")
        table.post();
    else if (operation == u"edit")
        table.edit();
    else if (operation == u"cancel")
        table.cancel();
    else if (operation == u"delete")
        table.deleteRecord();
    else if (operation == u"refresh")
        table.refresh();
    else
        QFAIL("unknown operation");
}

void TestTTable::moveWithChangedRecordPostsItFirst()
{
    QFETCH(QString, operation);
    QFETCH(bool, inserting);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    inserting ? table->insert() : table->edit();
    // This change is what makes the move post the record. Without it the same move would cancel,
    // as moveWithUnchangedRecordCancelsIt shows.
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Gravado"));
    run(*table, operation);
    // The insert operation first posts the pending record and then opens a new one, so it ends in
    // Insert; the moves end in Browse.
    QCOMPARE(table->state(), operation == u"insert" ? TTable::State::Insert : TTable::State::Browse);
    const QList<QVariantMap> rows = db.rows(students);
    // An edit rewrites Bruno in place, leaving three rows with the text at position 1. An insert
    // adds a fourth row, found at position 3.
    QCOMPARE(rows.size(), inserting ? 4 : 3);
    QCOMPARE(rows.at(inserting ? 3 : 1).value(QStringLiteral("NomeAluno")).toString(),
             QStringLiteral("Gravado"));
}

void TestTTable::moveWithUnchangedRecordCancelsIt_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("inserting");
    for (const char *operation : {"next", "prior", "insert"}) {
        QTest::addRow("%s after edit", operation) << QString::fromLatin1(operation) << false;
        QTest::addRow("%s after insert", operation) << QString::fromLatin1(operation) << true;
    }
}

void TestTTable::moveWithUnchangedRecordCancelsIt()
{
    QFETCH(QString, operation);
    QFETCH(bool, inserting);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    inserting ? table->insert() : table->edit();
    run(*table, operation);
    QCOMPARE(db.rowCount(students), 3); // no blank record was written
    // The unchanged record is dropped first, which puts the cursor back on Bruno, and the move
    // counts from there. So next gives Carla and prior gives Ana, whether an edit or an insert was
    // open.
    if (operation == u"next")
        QCOMPARE(nameOf(*table), QStringLiteral("Carla"));
    if (operation == u"prior")
        QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
}

void TestTTable::postWritesPendingControlsFirst()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    TDataSource source;
    source.setDataSet(table.get());
    RecordingLink link;
    link.setDataSource(&source);
    // Stands in for a control whose typed text has not reached its field. The text is handed over
    // when the cursor asks for pending data.
    link.onUpdateData = [&] {
        table->fieldByName(QStringLiteral("Cep"))->setAsText(QStringLiteral("01310100"));
    };
    table->edit();
    // No field has been changed at this point, so post() must ask the controls before it decides
    // what there is to write; otherwise the postal code would be lost.
    table->post();
    // Cep is a number field, so the leading zero of "01310100" does not survive: the stored value
    // is 1310100.
    QCOMPARE(db.rows(students).at(0).value(QStringLiteral("Cep")).toDouble(), 1310100.0);
    QVERIFY(link.count(QStringLiteral("update")) >= 1);
}

void TestTTable::failingControlStopsPostAndMove_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("post") << "post";
    QTest::newRow("next") << "next";
    QTest::newRow("prior") << "prior";
    QTest::newRow("insert") << "insert";
    QTest::newRow("first") << "first";
}

void TestTTable::failingControlStopsPostAndMove()
{
    QFETCH(QString, operation);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    TDataSource source;
    source.setDataSet(table.get());
    RecordingLink link;
    link.setDataSource(&source);
    // The edit is opened and the name changed while the listener has no callback yet, so the
    // refusal comes during the tested operation and not before it.
    table->edit();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Mudado"));
    // The control's pending text is refused: the operation must not happen at all.
    link.onUpdateData = [&] {
        table->fieldByName(QStringLiteral("Cep"))->setAsText(QStringLiteral("12345-678"));
    };
    // The conversion error is raised inside the listener and has to travel through the cursor's
    // operation to the caller. Swallowing it would post the record without the text the user
    // typed.
    QCOMPARE(messageOf<EConvertError>([&] { run(*table, operation); }),
             QStringLiteral("'12345-678' is not a valid floating point value for field 'Cep'"));
    // Nothing was posted and nothing was moved: the edit is still open, the earlier change is
    // still in the field and the file still holds the old name.
    QCOMPARE(table->state(), TTable::State::Edit);
    QCOMPARE(nameOf(*table), QStringLiteral("Mudado"));
    QCOMPARE(db.rows(students).at(1).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Bruno"));
    // With the refusing callback gone, the same open edit can be posted, which shows that the
    // failure left the cursor usable.
    link.onUpdateData = nullptr;
    table->post();
    QCOMPARE(db.rows(students).at(1).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Mudado"));
}

void TestTTable::lockedFilePostFailsLeavingStateValuesAndFile()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    // Shortens the wait for a lock, so the refused post below gives up quickly. It is set before
    // the cursor opens the file.
    EngineSession::instance().setBusyTimeout(100);
    auto table = openCursor(db, students);
    table->edit();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Mudado"));
    {
        test::SideConnection other(db.filePath(students));
        // An exclusive transaction on a second connection takes the lock at once, without having
        // to write anything, and keeps the cursor's post out until the rollback.
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const QString message = messageOf<EDBEngineError>([&] { table->post(); });
        QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("locked")), qPrintable(message));
        // A lock is a passing obstacle, so the record stays open with its typed values and the
        // user can repeat the post. Falling back to Browse here would lose the input.
        QCOMPARE(table->state(), TTable::State::Edit);
        QCOMPARE(nameOf(*table), QStringLiteral("Mudado"));
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }
    QCOMPARE(db.rows(students).at(0).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Ana"));
    table->post(); // the user tries again once the other program let go
    QCOMPARE(db.rows(students).at(0).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Mudado"));
}

void TestTTable::postOfRecordDeletedByOtherProgramMovesOffIt()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto editing = openCursor(db, students);
    editing->edit();
    editing->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Mudado"));
    // A program that takes no record locks deletes the record under the edit.
    QVERIFY(test::SideConnection(db.filePath(students))
                .exec(QStringLiteral("DELETE FROM Alunos WHERE NomeAluno = 'Ana'")));
    const QString message = messageOf<EDBEngineError>([&] { editing->post(); });
    // The message names the record by its stored code and name, so it says Ana and not the typed
    // Mudado, which would mean nothing to someone looking for the lost record.
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: O registro de código 1 (Ana) foi excluído")),
             qPrintable(message));
    // Here the edit is not kept open, unlike after a lock: the record is gone and repeating the
    // post could not succeed. The cursor goes on to Bruno, and the row count shows that the post
    // did not add Ana again.
    QCOMPARE(editing->state(), TTable::State::Browse);
    QCOMPARE(db.rowCount(students), 1);
    QCOMPARE(nameOf(*editing), QStringLiteral("Bruno"));
}

void TestTTable::recordHoldingTextThatIsNotUtf8CanBeSaved_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("field");
    QTest::newRow("another field") << ""
                                   << "CidadeAluno";
    QTest::newRow("the name itself") << ""
                                     << "NomeAluno";
    // This row opens and drops an edit and then reads the record afresh, so the save that follows
    // starts from a record that has been through cancel and refresh.
    QTest::newRow("after Cancel and Refresh") << "cancel"
                                              << "CidadeAluno";
}

void TestTTable::recordHoldingTextThatIsNotUtf8CanBeSaved()
{
    QFETCH(QString, before);
    QFETCH(QString, field);
    TestDatabase db;
    const qint64 key = db.addRow(students, {{QStringLiteral("CodigoAluno"), 1.0}});
    // Written by another tool: "Jo", a byte 0xff, "s", a Latin-1 "é".
    const QByteArray bytes = QByteArray::fromHex("4a6fff73e9");
    // The bytes are bound as a blob and cast to text, so the file gets them unchanged. Binding a
    // string would encode it first and could not produce a byte such as 0xff.
    db.exec(students, QStringLiteral("UPDATE Alunos SET NomeAluno = CAST(? AS TEXT) WHERE rowid = ?"),
            {bytes, key});
    auto table = openCursor(db, students);
    // This text cannot be turned back into the stored bytes, as different bytes decode to the same
    // replacement character. A save must therefore not write it back to a field nobody changed,
    // nor expect it to match what the file holds.
    QCOMPARE(nameOf(*table), QString::fromUtf8(bytes)); // shown with replacement characters
    if (before == u"cancel") {
        table->edit();
        table->fieldByName(QStringLiteral("PesoAluno"))->setValue(50.0);
        table->cancel();
        table->refresh();
    }
    table->edit();
    table->fieldByName(field)->setValue(QStringLiteral("Goiânia"));
    table->post();
    QCOMPARE(table->state(), TTable::State::Browse);
    // The check reads through its own connection, so it sees what was stored and not a copy kept
    // by the cursor.
    test::SideConnection file(db.filePath(students));
    // A column name cannot be bound as a parameter, so it is put into the text. The names used
    // here need no quoting.
    QCOMPARE(file.scalar(QStringLiteral("SELECT %1 FROM Alunos").arg(field)).toString(),
             QStringLiteral("Goiânia"));
    // Reading the column as a blob avoids decoding, which would hide a change of the bytes behind
    // the same replacement characters.
    if (field != u"NomeAluno") // the bytes nobody changed stay as they were
        QCOMPARE(file.scalar(QStringLiteral("SELECT CAST(NomeAluno AS BLOB) FROM Alunos")).toByteArray(),
                 bytes);
    // A second save of the same record goes through as well.
    table->edit();
    table->fieldByName(QStringLiteral("PesoAluno"))->setValue(48.5);
    table->post();
    QCOMPARE(file.scalar(QStringLiteral("SELECT PesoAluno FROM Alunos")).toDouble(), 48.5);
}

void TestTTable::closeDropsUnpostedRecord()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    table->insert();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Perdido"));
    // Closing does not post, unlike moving away from a changed record: the unposted insert is
    // simply dropped.
    table->close();
    QCOMPARE(table->state(), TTable::State::Inactive);
    // Fields made from the file go away on close, so a field has to be looked up again after the
    // cursor is reopened, as nameOf() does.
    QVERIFY(table->fields().isEmpty());
    QCOMPARE(db.rowCount(students), 1);
    table->open();
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
}

void TestTTable::linksAreToldOfEveryRecordChange_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation : {"next", "prior", "first", "last", "insert", "edit", "delete", "refresh"})
        QTest::newRow(operation) << QString::fromLatin1(operation);
    QTest::newRow("post") << "post";
    QTest::newRow("cancel") << "cancel";
}

void TestTTable::linksAreToldOfEveryRecordChange()
{
    QFETCH(QString, operation);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    // Starting on the middle record leaves room for a real step both ways.
    table->next();
    // Post and cancel need an open record. The edit is started before the listener is attached, so
    // its own notification is not counted below.
    if (operation == u"post" || operation == u"cancel")
        table->edit();
    TDataSource source;
    source.setDataSet(table.get());
    RecordingLink link;
    link.setDataSource(&source);
    run(*table, operation);
    // One operation gives one redraw. A delete, for example, removes a record and makes another
    // one current, yet reports a single record change.
    QCOMPARE(link.count(QStringLiteral("record")), 1);
}

void TestTTable::stateChangesAreToldToLinks()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(db.databaseName());
    table.setTableName(students);
    TDataSource source;
    source.setDataSet(&table);
    RecordingLink link;
    link.setDataSource(&source);
    // The spy counts the cursor's own signal, while the listener records what reaches it through
    // the data source. Both are set up before open(), so the first change of state is seen too.
    QSignalSpy spy(&table, &TTable::stateChanged);
    table.open();
    // The order matters to controls: they learn that the data is open, then whether it can be
    // edited, and last that there is a record to show.
    QCOMPARE(link.events, (QStringList{"active", "editing", "record"}));
    link.events.clear();
    table.edit();
    QCOMPARE(link.events, (QStringList{"editing", "record"}));
    link.events.clear();
    table.post();
    // The request for pending data comes first, while the record is still open for changes; after
    // the change to browse the fields would refuse it.
    QCOMPARE(link.events, (QStringList{"update", "editing", "record"}));
    link.events.clear();
    table.close();
    // Closing reports no record change, as there is no record left to show.
    QCOMPARE(link.events, (QStringList{"active", "editing"}));
    // The four changes are open to Browse, edit to Edit, post back to Browse, and close to
    // Inactive.
    QCOMPARE(spy.count(), 4);
}

void TestTTable::fieldChangeIsToldToLinks()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    TDataSource source;
    source.setDataSet(table.get());
    RecordingLink link;
    link.setDataSource(&source);
    table->edit();
    // Drops what the edit itself reported, leaving the field change as the sole event. It carries
    // the name of the field, so a listener can tell whether it is concerned.
    link.events.clear();
    table->fieldByName(QStringLiteral("Bairro"))->setAsText(QStringLiteral("Centro"));
    QCOMPARE(link.events, QStringList{"field:Bairro"});
}

void TestTTable::refusedTextKeepsOldValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("postal code with hyphen")
        << "Cep"
        << "12345-678"
        << "'12345-678' is not a valid floating point value for field 'Cep'";
    QTest::newRow("letters in a number") << "PesoAluno"
                                         << "abc"
                                         << "'abc' is not a valid floating point value for field 'PesoAluno'";
    // An impossible day is refused; it is not carried over into March.
    QTest::newRow("31 February") << "DataInicioAluno"
                                 << "31/02/2025"
                                 << "'31/02/2025' is not a valid date";
    // The form in which dates are stored is not accepted as typed text under the Brazilian locale,
    // which expects 05/03/2025.
    QTest::newRow("month-first date in pt_BR") << "DataInicioAluno"
                                               << "2025-03-05"
                                               << "'2025-03-05' is not a valid date";
}

void TestTTable::refusedTextKeepsOldValue()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TestDatabase db;
    db.addRow(students, {{QStringLiteral("Cep"), 1310100.0},
                         {QStringLiteral("PesoAluno"), 60.5},
                         {QStringLiteral("DataInicioAluno"), QStringLiteral("2024-01-10")}});
    auto table = openCursor(db, students);
    table->edit();
    TField *target = table->fieldByName(field);
    const QVariant before = target->value();
    QCOMPARE(messageOf<EConvertError>([&] { target->setAsText(text); }), message);
    QCOMPARE(target->value(), before);
    // A refused text must not mark the record as changed. Otherwise the next move would post a
    // record in which nothing is different.
    QVERIFY(!table->isModified());
}

void TestTTable::textIsCutToFieldSize_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("size");
    // A text column without a declared length still gets a limit, of 20 characters.
    QTest::newRow("UF declared without size") << "UF" << 20;
    QTest::newRow("NomeAluno") << "NomeAluno" << 50;
    QTest::newRow("SexoAluno") << "SexoAluno" << 10;
}

void TestTTable::textIsCutToFieldSize()
{
    QFETCH(QString, field);
    QFETCH(int, size);
    TestDatabase db;
    auto table = openCursor(db, students);
    QCOMPARE(table->fieldByName(field)->size(), size);
    table->insert();
    // Sixty characters, longer than the largest size in the table, so the cut happens in each of
    // its rows. With size 20 the expected text is ABCDEFGHIJ twice.
    const QString typed = QStringLiteral("ABCDEFGHIJ").repeated(6);
    table->fieldByName(field)->setAsText(typed);
    // The cut is made when the text is set, so the user sees the shortened value before posting;
    // the file must then hold the same.
    QCOMPARE(table->fieldByName(field)->value().toString(), typed.left(size));
    table->post();
    QCOMPARE(db.rows(students).at(0).value(field).toString(), typed.left(size));
}

void TestTTable::valuesAreStoredExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\" ''");
    // If the value were pasted into the statement, its quote would end the literal and the rest
    // would run as SQL. Passed as data, it is just an odd name.
    QTest::newRow("semicolon and SQL") << QStringLiteral("x'; DROP TABLE Alunos; --");
    QTest::newRow("SQL words") << QStringLiteral("SELECT * FROM Alunos WHERE 1=1");
    QTest::newRow("accents") << QStringLiteral("José Ávila Conceição");
    QTest::newRow("emoji") << QStringLiteral("Faixa preta 🥋🥇");
    // The literal is split because a hexadecimal escape takes in the hex digits that follow it.
    // Joined up, \x01ef would be read as one escape instead of the character 1 followed by the
    // letters e and f.
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\rd\x01"
                                                          "ef");
    QTest::newRow("percent and placeholders") << QStringLiteral("%1 ? :name $1");
    // Leading, trailing and doubled blanks must not be trimmed or merged.
    QTest::newRow("blanks kept") << QStringLiteral("  dois  espaços  ");
}

void TestTTable::valuesAreStoredExactly()
{
    QFETCH(QString, text);
    TestDatabase db;
    auto table = openCursor(db, students);
    table->insert();
    table->fieldByName(QStringLiteral("NomeAluno"))->setAsText(text);
    table->post();
    QCOMPARE(db.rows(students).at(0).value(QStringLiteral("NomeAluno")).toString(), text);
    // A second cursor reads the value afresh, so the way from the file back into a field is tested
    // as well as the way out.
    auto again = openCursor(db, students, QStringLiteral("TableConexaoAluno"));
    QCOMPARE(nameOf(*again), text);
    QCOMPARE(db.rowCount(students), 1);
}

void TestTTable::largeTextInMemoColumnIsStoredWhole()
{
    TestDatabase db;
    // The two columns take the same paste: Texto has no length and must keep it whole, Curto must
    // cut it at 50.
    db.createFile(QStringLiteral("Notas.DB"),
                  {QStringLiteral("CREATE TABLE Notas (Texto TEXT, Curto VARCHAR(50))")});
    auto table = openCursor(db, QStringLiteral("Notas.DB"), QStringLiteral("TableNotas"));
    QString paste;
    // Repeats a line with quotes, accents and an emoji until the text has at least 102,400 UTF-16
    // units, so a size limit on the way to the file would show.
    for (int i = 0; paste.size() < 100 * 1024; ++i)
        paste += QStringLiteral("linha %1; 'çã' 🥋\n").arg(i);
    table->insert();
    table->fieldByName(QStringLiteral("Texto"))->setAsText(paste);
    table->fieldByName(QStringLiteral("Curto"))->setAsText(paste);
    table->post();
    const QVariantMap row = db.rows(QStringLiteral("Notas.DB")).at(0);
    QCOMPARE(row.value(QStringLiteral("Texto")).toString(), paste);
    // Sizes count characters: an emoji is one, though it takes two UTF-16 units.
    const QString firstFifty =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(paste.toUcs4().constData()), 50);
    // The first lines have 16 characters but 17 UTF-16 units each. Fifty characters are three
    // whole lines plus "li", while fifty units would end before the third newline, so counting
    // units would fail here.
    QCOMPARE(row.value(QStringLiteral("Curto")).toString(), firstFifty);
}

void TestTTable::bookmarkReturnsToNotedRecord()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    const QVariant mark = table->bookmark();
    QVERIFY(table->bookmarkValid(mark));
    table->last();
    table->gotoBookmark(mark);
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    // The step after the jump has to continue from Bruno. Records still held from the visit to the
    // last one must not decide what comes next.
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Carla"));
}

void TestTTable::bookmarkOfDeletedRecordIsNotValid()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    const QVariant mark = table->bookmark();
    // The delete takes away the noted record and makes Bruno current.
    table->deleteRecord();
    QVERIFY(!table->bookmarkValid(mark));
    QCOMPARE(messageOf<EDatabaseError>([&] { table->gotoBookmark(mark); }),
             QStringLiteral("TableAlunos: Record not found"));
    // A failed jump raises an error but leaves the cursor on the record it stood on.
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
}

// The four students have the codes 1 to 4. The test gives Ana an e-mail, Bruno the date 10
// February 2024 and Carla 10 July 2024; the expected lists follow from these values.
void TestTTable::filterShowsOnlyMatchingRecords_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text equal") << "NomeAluno = 'Bruno'" << QStringList{"Bruno"};
    QTest::newRow("number greater") << "CodigoAluno > 1" << QStringList{"Bruno", "Carla", "D'Ávila"};
    QTest::newRow("and") << "CodigoAluno >= 2 and CodigoAluno <= 3" << QStringList{"Bruno", "Carla"};
    QTest::newRow("or") << "NomeAluno = 'Ana' OR NomeAluno = 'Carla'" << QStringList{"Ana", "Carla"};
    QTest::newRow("not and parentheses") << "NOT (CodigoAluno < 3)" << QStringList{"Carla", "D'Ávila"};
    QTest::newRow("quote inside value") << "NomeAluno = 'D''Ávila'" << QStringList{"D'Ávila"};
    // The hyphen must be read as part of the field name and not as a minus sign, even without
    // brackets.
    QTest::newRow("hyphenated field") << "E-mailAluno = 'ana@x.br'" << QStringList{"Ana"};
    QTest::newRow("bracketed field") << "[E-mailAluno] <> ''" << QStringList{"Ana"};
    // The other three were never given an e-mail. Comparing with an empty text finds them, where
    // plain SQL would leave out a null, and the row above excludes them in the same spirit.
    QTest::newRow("blank text") << "E-mailAluno = ''" << QStringList{"Bruno", "Carla", "D'Ávila"};
    QTest::newRow("is null") << "UF IS NULL" << QStringList{"Ana", "Bruno", "Carla", "D'Ávila"};
    QTest::newRow("date") << "DataInicioAluno > '2024-06-01'" << QStringList{"Carla"};
    // Read day first this is 1 June 2024, so Bruno's February date matches. Read month first it
    // would be 6 January and nobody would match. Students without a date are not matched by the
    // comparison.
    QTest::newRow("date in locale") << "DataInicioAluno < '01/06/2024'" << QStringList{"Bruno"};
    QTest::newRow("case of field names") << "nomealuno = 'Ana'" << QStringList{"Ana"};
    // A doubled quote stands for one quote inside the value, so all of this is a single name that
    // no student has.
    QTest::newRow("injection is just a value") << "NomeAluno = 'x'' OR ''1''=''1'" << QStringList{};
    QTest::newRow("blank filter") << "  " << QStringList{"Ana", "Bruno", "Carla", "D'Ávila"};
}

void TestTTable::filterShowsOnlyMatchingRecords()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla"),
                     QStringLiteral("D'Ávila")});
    db.exec(students, QStringLiteral("UPDATE Alunos SET \"E-mailAluno\" = 'ana@x.br' WHERE rowid = 1"));
    db.exec(students, QStringLiteral("UPDATE Alunos SET DataInicioAluno = '2024-02-10' WHERE rowid = 2"));
    db.exec(students, QStringLiteral("UPDATE Alunos SET DataInicioAluno = '2024-07-10' WHERE rowid = 3"));
    auto table = openCursor(db, students);
    table->setFilter(filter);
    // Setting the text alone does not restrict the cursor; the filter applies once this switch is
    // on.
    table->setFiltered(true);
    QStringList seen;
    for (table->first(); !table->isEmpty() && !table->eof(); table->next())
        seen.append(nameOf(*table));
    // Adds the record the cursor rests on if the loop ended at eof before noting it. The check for
    // a known name keeps it from being listed twice.
    if (!table->isEmpty() && !seen.contains(nameOf(*table)))
        seen.append(nameOf(*table));
    QCOMPARE(seen, expected);
    // A filter hides records from the cursor and leaves the file as it was.
    QCOMPARE(db.rowCount(students), 4);
}

void TestTTable::badFilterIsRefused_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown field") << "Senha = 'x'"
                                   << "no field 'Senha'";
    QTest::newRow("statement after value") << "NomeAluno = 'x'; DROP TABLE Alunos"
                                           << "unexpected ';'";
    QTest::newRow("subquery") << "NomeAluno = (SELECT 1)"
                              << "a value is expected";
    // Functions are not part of the filter language: the word before the parenthesis is looked up
    // as a field name and not found.
    QTest::newRow("function call") << "length(NomeAluno) > 3"
                                   << "no field 'length'";
    QTest::newRow("text for a number") << "CodigoAluno = 'um'"
                                       << "number field 'CodigoAluno'";
    QTest::newRow("number for a text") << "NomeAluno = 5"
                                       << "holds no numbers";
    QTest::newRow("unclosed quote") << "NomeAluno = 'x"
                                    << "closing '";
    QTest::newRow("dangling and") << "NomeAluno = 'x' AND"
                                  << "a field name is expected";
    QTest::newRow("comment") << "NomeAluno = 'x' -- y"
                             << "unexpected";
    // Sixty-four open parentheses are accepted and the next one is refused, hence position 65. The
    // limit stops the reading early, however long the text is.
    QTest::newRow("20,000 parentheses")
        << QString(20'000, u'(') + QStringLiteral("NomeAluno = 'x'") + QString(20'000, u')')
        << "more than 64 deep inside each other at position 65";
    // Each NOT with its blank takes four characters. Sixty-four of them fill positions 1 to 256,
    // so the one too many starts at 257.
    QTest::newRow("NOT 20,000 times")
        << QStringLiteral("NOT ").repeated(20'000) + QStringLiteral("NomeAluno = 'x'")
        << "more than 64 deep inside each other at position 257";
}

void TestTTable::badFilterIsRefused()
{
    QFETCH(QString, filter);
    QFETCH(QString, says);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    // Filtering is switched on while the filter is still blank, so a filter that got through would
    // act at once on what the cursor shows.
    table->setFiltered(true);
    const QString message = messageOf<EDatabaseError>([&] { table->setFilter(filter); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: Cannot apply the filter")), qPrintable(message));
    QVERIFY2(message.contains(says), qPrintable(message));
    // The refused text is not kept, and the cursor still stands on a readable record. A
    // half-accepted filter would make later reads fail far from the cause.
    QCOMPARE(table->filter(), QString());
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    QCOMPARE(db.rowCount(students), 2);
}

void TestTTable::filterCanBeNotedAndPutBack()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->setFilter(QStringLiteral("CodigoAluno >= 2"));
    table->setFiltered(true);
    // Ana was current and does not match, so switching the filter on moves the cursor to the first
    // match without a call of first().
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    // What a report run does: note, change, put back.
    const QString noted = table->filter();
    // Text and switch are separate settings, so both must be noted to restore the cursor.
    const bool notedOn = table->isFiltered();
    table->setFiltered(false);
    table->first();
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    table->setFilter(noted);
    table->setFiltered(notedOn);
    QCOMPARE(table->filter(), QStringLiteral("CodigoAluno >= 2"));
    QVERIFY(table->isFiltered());
    table->first();
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    table->prior();
    // Ana lies before Bruno in the file but outside the filter, so for this cursor Bruno is the
    // first record and prior() stays on him.
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
}

void TestTTable::disabledControlsAreToldNothingUntilLastEnable()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    TDataSource source;
    source.setDataSet(table.get());
    RecordingLink link;
    link.setDataSource(&source);
    // The calls are counted. Two of them let nested pieces of code each switch the controls off
    // and on without the inner one waking them too early.
    table->disableControls();
    table->disableControls();
    QVERIFY(table->controlsDisabled());
    table->next();
    table->next();
    table->first();
    table->enableControls();
    // One disable is still open, so the three moves made meanwhile have not been reported.
    QVERIFY(link.events.isEmpty());
    QVERIFY(table->controlsDisabled());
    table->enableControls();
    QVERIFY(!table->controlsDisabled());
    // The last enable sends a single record change in place of the three moves, enough for
    // controls to show the current record.
    QCOMPARE(link.events, QStringList{"record"});
    table->enableControls(); // one too many does nothing
    QCOMPARE(link.events, QStringList{"record"});
}

void TestTTable::recordPostedThroughOneCursorIsSeenByAnother()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto lookup = openCursor(db, students, QStringLiteral("TableConexaoAluno"));
    auto editing = openCursor(db, students);
    QCOMPARE(nameOf(*lookup), QStringLiteral("Ana")); // it has read Bruno ahead already
    // The second cursor renames Bruno and adds Carla while the first stays on Ana with older rows
    // in hand.
    editing->next();
    editing->edit();
    editing->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Bia"));
    editing->post();
    editing->insert();
    editing->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Carla"));
    editing->post();

    lookup->next();
    // A cursor that trusted its read-ahead would still show Bruno here. Posts and deletes made
    // through another cursor have to make those rows be read again.
    QCOMPARE(nameOf(*lookup), QStringLiteral("Bia"));
    lookup->next();
    QCOMPARE(nameOf(*lookup), QStringLiteral("Carla"));
    editing->first();
    editing->deleteRecord();
    lookup->first();
    QCOMPARE(nameOf(*lookup), QStringLiteral("Bia"));
}

void TestTTable::recordWrittenByAnotherProgramIsSeenAtNextRead()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    // This connection writes to the file without passing through a cursor, so no cursor is told of
    // the change; it has to be noticed when reading.
    test::SideConnection other(db.filePath(students));
    QVERIFY(other.exec(QStringLiteral("UPDATE Alunos SET NomeAluno = 'Bia' WHERE rowid = 2")));
    QVERIFY(other.exec(QStringLiteral("INSERT INTO Alunos (NomeAluno) VALUES ('Caio')")));
    // The user's next action comes in a later turn of the event loop.
    QCoreApplication::processEvents();
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Bia"));
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Caio"));
}

void TestTTable::indexOrdersByItsColumnsThenRowid()
{
    TestDatabase db;
    // Added in this order the records get the rowids 1 to 6: two share the code 1, two have no
    // code, and the codes do not follow the rowids, so rowid order and index order differ.
    const QList<std::pair<QVariant, QString>> rows{
        {3.0, QStringLiteral("C")}, {1.0, QStringLiteral("A1")}, {QVariant(), QStringLiteral("N1")},
        {2.0, QStringLiteral("B")}, {1.0, QStringLiteral("A2")}, {QVariant(), QStringLiteral("N2")}};
    for (const auto &[code, name] : rows)
        db.addRow(students, {{QStringLiteral("CodigoAluno"), code}, {QStringLiteral("NomeAluno"), name}});
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("TableRelatorio"));
    table->setDatabaseName(db.databaseName());
    table->setTableName(students);
    table->setIndexName(QStringLiteral("IndexCodigoAluno"));
    table->open();
    // Records without a code sort first. Equal codes are ordered by rowid: N1 is 3 and N2 is 6, A1
    // is 2 and A2 is 5.
    const QStringList expected{"N1", "N2", "A1", "A2", "B", "C"};
    QStringList forward;
    // Six names are noted and six steps made; the last step starts on C, finds nothing and turns
    // eof on.
    for (int i = 0; i < 6; ++i, table->next())
        forward.append(nameOf(*table));
    QCOMPARE(forward, expected);
    QVERIFY(table->eof());
    QStringList backward;
    // Reaching N1 does not yet turn bof on; the step that fails to get past it does. That is why
    // the first record is still noted before the loop ends.
    for (table->last(); !table->bof(); table->prior())
        backward.prepend(nameOf(*table));
    QCOMPARE(backward, expected);
    table->setIndexName(QString()); // back to rowid order, staying on the record
    QCOMPARE(nameOf(*table), QStringLiteral("N1"));
    // N1 has rowid 3, so in rowid order B with rowid 4 comes next. Had the index still been in
    // force, it would be N2.
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("B"));
}

void TestTTable::steppingCrossesReadAheadBatches_data()
{
    QTest::addColumn<QString>("index");
    QTest::newRow("rowid order") << "";
    QTest::newRow("index order") << "IndexCodigoAluno";
}

void TestTTable::steppingCrossesReadAheadBatches()
{
    QFETCH(QString, index);
    TestDatabase db;
    // Must be larger than the number of records the cursor reads ahead at once, or the steps would
    // never cross from one batch to the next.
    constexpr int count = 300;
    {
        test::SideConnection writer(db.filePath(students));
        // One transaction around the inserts saves a separate commit for each of them. The block
        // closes the writer before the cursor opens the file.
        QVERIFY(writer.exec(QStringLiteral("BEGIN")));
        // Names count up while codes count down: the first record is named 0 with code 300, the
        // last 299 with code 1. The two orders are thus exact opposites.
        for (int i = 0; i < count; ++i)
            QVERIFY(writer.exec(QStringLiteral("INSERT INTO Alunos (CodigoAluno, NomeAluno) VALUES (?, ?)"),
                                {double(count - i), QString::number(i)}));
        QVERIFY(writer.exec(QStringLiteral("COMMIT")));
    }
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(db.databaseName());
    table.setTableName(students);
    table.setIndexName(index);
    table.open();
    // Gives the name due at a step. At step 0 that is 0 in rowid order and 299 in index order,
    // whose smallest code belongs to the last record written.
    const auto expectedAt = [&](int step) {
        return QString::number(index.isEmpty() ? step : count - 1 - step);
    };
    for (int step = 0; step < count; ++step) {
        QCOMPARE(nameOf(table), expectedAt(step));
        table.next();
    }
    QVERIFY(table.eof());
    // No call of last() is needed: the final next() of the loop above found nothing and left the
    // cursor on the last record. Going back crosses the batches in the other direction.
    for (int step = count - 1; step >= 0; --step) {
        QCOMPARE(nameOf(table), expectedAt(step));
        table.prior();
    }
    QVERIFY(table.bof());
}

void TestTTable::dataSourceEditStartsEditWhenAutoEditIsOn()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    auto table = openCursor(db, students);
    TDataSource source;
    source.setDataSet(table.get());
    QVERIFY(source.autoEdit());
    // With the switch off, edit() on the source leaves the cursor browsing and raises nothing, so
    // a control may call it without asking first.
    source.setAutoEdit(false);
    source.edit();
    QCOMPARE(table->state(), TTable::State::Browse);
    source.setAutoEdit(true);
    source.edit();
    QCOMPARE(table->state(), TTable::State::Edit);
    table->cancel();
    // Empties the table so that the next edit() on the source meets a cursor without a record.
    table->deleteRecord();
    source.edit(); // an empty table starts an insert
    QCOMPARE(table->state(), TTable::State::Insert);
}

void TestTTable::masterSourceWithoutFieldsLinksNothing()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto master = openCursor(db, students);
    TDataSource masterSource;
    masterSource.setDataSet(master.get());
    TTable detail;
    detail.setObjectName(QStringLiteral("TableRelatorio"));
    detail.setDatabaseName(db.databaseName());
    detail.setTableName(students);
    detail.open();
    detail.setMasterSource(&masterSource); // set after opening, as the pending reference is
    // Moves the master to Carla. Without linking fields the detail must neither follow it nor be
    // restricted by it, so it still starts on Ana and can step to the end.
    master->last();
    QCOMPARE(nameOf(detail), QStringLiteral("Ana"));
    detail.next();
    detail.next();
    QCOMPARE(nameOf(detail), QStringLiteral("Carla"));
    QCOMPARE(detail.masterSource(), &masterSource);
}

// These operations post a changed record on their own, so the refusal reaches a caller that never
// asked for a post.
void TestTTable::automaticPostRefusedByEngineStopsTheMove_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("next") << "next";
    QTest::newRow("prior") << "prior";
    QTest::newRow("insert") << "insert";
}

void TestTTable::automaticPostRefusedByEngineStopsTheMove()
{
    QFETCH(QString, operation);
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    EngineSession::instance().setBusyTimeout(50);
    auto table = openCursor(db, students);
    table->next();
    table->edit();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Mudado"));
    test::SideConnection other(db.filePath(students));
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // The engine's error has to come out of the move itself. Going on would leave the record and
    // lose the typed text.
    const QString message = messageOf<EDBEngineError>([&] { run(*table, operation); });
    QVERIFY2(message.contains(QStringLiteral("locked")), qPrintable(message));
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    // For the insert row this also shows that no new record was begun: the state is still Edit.
    QCOMPARE(table->state(), TTable::State::Edit);
    QCOMPARE(nameOf(*table), QStringLiteral("Mudado"));
    table->cancel();
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno")); // still on the same record
}

void TestTTable::refusedPostWritesNothing()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana")});
    // The engine refusing the record halfway through its statement: a duplicate key.
    db.exec(students, QStringLiteral("CREATE UNIQUE INDEX UniqueName ON Alunos (NomeAluno)"));
    auto table = openCursor(db, students);
    table->insert();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Ana"));
    table->fieldByName(QStringLiteral("UF"))->setValue(QStringLiteral("SP"));
    const QString message = messageOf<EDBEngineError>([&] { table->post(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("UNIQUE")),
             qPrintable(message));
    // The insert stays open with the typed values, so the user can correct the one field that
    // clashed.
    QCOMPARE(table->state(), TTable::State::Insert);
    QCOMPARE(table->fieldByName(QStringLiteral("UF"))->value().toString(), QStringLiteral("SP"));
    QCOMPARE(db.rowCount(students), 1);
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Aceito"));
    table->post();
    QCOMPARE(db.rowCount(students), 2);
    // The state was typed before the refused attempt and not again, so the second post has to
    // store the kept values along with the corrected name.
    QCOMPARE(db.rows(students).at(1).value(QStringLiteral("UF")).toString(), QStringLiteral("SP"));
}

void TestTTable::editOfRecordDeletedMeanwhileFails()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno")});
    auto table = openCursor(db, students);
    auto other = openCursor(db, students, QStringLiteral("TableRelatorio"));
    // The other cursor removes Ana while the first still shows her from an earlier read.
    other->deleteRecord();
    // Starting an edit has to look at the file again; the copy in hand would let the user type
    // into a record that no longer exists.
    const QString message = messageOf<EDBEngineError>([&] { table->edit(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("deleted")),
             qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Browse);
    // The failed edit leaves the cursor browsing, and the refresh moves it to Bruno because Ana
    // cannot be found again.
    table->refresh();
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
}

void TestTTable::fieldTextFollowsDefaultLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("refusedWeight");
    // Both rows describe the same weight and the same day, written by different rules. The refused
    // weight uses the separator of the other locale, which must not be taken for 615 or quietly
    // accepted as 61.5.
    QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "61,5"
                           << "05/03/2025"
                           << "61.5";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "61.5"
                           << "3/5/2025"
                           << "61,5";
}

void TestTTable::fieldTextFollowsDefaultLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, weight);
    QFETCH(QString, start);
    QFETCH(QString, refusedWeight);
    // Replaces the locale that init() set, before a field converts text.
    QLocale::setDefault(locale);
    TestDatabase db;
    auto table = openCursor(db, students);
    table->insert();
    TField *weightField = table->fieldByName(QStringLiteral("PesoAluno"));
    TField *startField = table->fieldByName(QStringLiteral("DataInicioAluno"));
    weightField->setAsText(weight);
    startField->setAsText(start);
    // The refusal comes after a good value was set, so the post below also shows that this value
    // was kept.
    QVERIFY_THROWS_EXCEPTION(EConvertError, weightField->setAsText(refusedWeight));
    table->post();
    // The display uses the same rules as the input, so the typed text comes back unchanged, while
    // the file holds a form that does not depend on the locale.
    QCOMPARE(weightField->displayText(), weight);
    QCOMPARE(startField->displayText(), start);
    const QVariantMap row = db.rows(students).at(0);
    QCOMPARE(row.value(QStringLiteral("PesoAluno")).toDouble(), 61.5);
    QCOMPARE(row.value(QStringLiteral("DataInicioAluno")).toString(), QStringLiteral("2025-03-05"));
}

// Supplies a main() with a core application and no window system, which is enough for the event
// loop one test turns. The generated moc code is included after it because the test class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTTable)
#include "tst_ttable.moc"
