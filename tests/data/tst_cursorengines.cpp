// The record cursor on both engines: every case runs on the table files of a database folder and on
// the PostgreSQL test server (one global data row each), through the engine session as the program
// reaches its tables.

#include "core/errors.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "enginetestdatabase.h"
#include "otherprogram.h"
#include "storage/fieldkind.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::OtherProgram;

namespace {

// Checks that a TTable cursor behaves alike on table files and on PostgreSQL: walking, index
// order, editing, locking, following changes made elsewhere and recovering a lost connection. Each
// test fetches the engine name from the global data row, builds an EngineTestDatabase for it and
// fills the student table behind the cursor's back through addRow or exec. It then works through
// cursors from openCursor and compares what they show, or the error text caught by messageOf, with
// what the database holds. The edge functions compute a row's contents from its number alone, so
// the same call serves to fill the table and to check it. Rivals for a record are a second cursor,
// direct SQL or the helper program.
const QString students = QStringLiteral("Alunos");
const QString name = QStringLiteral("NomeAluno");
const QString code = QStringLiteral("CodigoAluno");

// Returns a cursor already open and standing on its first record. The object name is set before
// open() because error texts begin with it, as in "TableAlunos: Index 'IndexNenhum' not found", so
// two cursors in one test need different names to be told apart. With no index name the records
// come in the order they were added.
std::unique_ptr<TTable> openCursor(const EngineTestDatabase &db,
                                   const QString &objectName = QStringLiteral("TableAlunos"),
                                   const QString &indexName = {})
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(objectName);
    table->setDatabaseName(db.databaseName());
    table->setTableName(QStringLiteral("Alunos.DB"));
    table->setIndexName(indexName);
    table->open();
    return table;
}

// Gives the cursor's current value, which during an edit is what was typed, not what is stored.
QString nameOf(const TTable &table)
{
    return table.fieldByName(name)->value().toString();
}

// Turns the outcome of an action into text that can be compared. Only the program's own Exception
// is caught; anything else goes on up and fails the test. What f did stays done: after "<no
// error>" from an edit() the cursor really is editing and holds the lock.
template <class F> QString messageOf(F &&f)
{
    try {
        f();
    } catch (const Exception &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// The second program: tests/data/cursorhelper, on the same database.
std::unique_ptr<OtherProgram> startOther(const EngineTestDatabase &db, const QStringList &arguments)
{
    return std::make_unique<OtherProgram>(QStringLiteral(TIVELMAR_CURSOR_HELPER),
                                          QStringList{db.root()} + arguments, db.environment());
}

// Stored values at the edges of what a field holds, each kind in turn down the rows.
QVariant edgeNumber(int i)
{
    // 9007199254740992 is 2 to the 53rd, up to which a double holds every whole number exactly;
    // 5e-324 is the smallest positive double and 2.2250738585072014e-308 the smallest with full
    // precision. A detour through rounded text would change several of these. The empty QVariant
    // at the end is a blank field.
    const QVariantList numbers{9007199254740992.0,
                               -9007199254740992.0,
                               1e300,
                               -1e300,
                               -0.0,
                               5e-324,
                               2.2250738585072014e-308,
                               1.0 / 3,
                               12345.678,
                               QVariant()};
    return numbers.at(i % numbers.size());
}

// Quotes, backslashes, a tab, line ends and separators are there to upset SQL quoting and text
// formats on the way in or out. The null QString stands for a blank field and comes back as a null
// QVariant.
QVariant edgeText(int i, int size)
{
    const QStringList texts{QStringLiteral("O'Brien \"Zé\" \\ barra \\N $1 ?"),
                            QStringLiteral("tab\there\nnova linha\r"),
                            QStringLiteral("=SOMA(A1) ; ponto e vírgula"), QString(),
                            QStringLiteral("Conceição Ávila Müller Ñandú ÊÔÃÕ ç ü ")};
    // The number added at the end makes most rows differ even where the base text repeats: 1 and 6
    // both take the tab text but end in 1 and 6.
    const QString text = texts.at(i % texts.size());
    if (text.isNull())
        return {};
    // The accented text fills its field to the last character.
    QString filled = text + QString::number(i);
    // Only the last text, at i = 4, 9, 14 and so on, is padded, up to exactly size characters.
    // Since ã takes two bytes in UTF-8, a limit counted in bytes would cut it short.
    while (i % texts.size() == texts.size() - 1 && filled.size() < size)
        filled += u'ã';
    // Narrow fields take just the start of a text: with size 2, i = 0 gives "O'". Without the cut
    // the expected value could be longer than the field.
    return filled.left(size);
}

// Covers the first day of year 1, the last day of year 9999 and a leap day. The invalid QDate at
// position 3 becomes a null QVariant, so a blank date is expected as null and not as an invalid
// date.
QVariant edgeDate(int i)
{
    const QList<QDate> dates{QDate(1, 1, 1), QDate(9999, 12, 31), QDate(2024, 2, 29),
                             QDate(),        QDate(1899, 12, 30), QDate(2023, 4, 5)};
    const QDate date = dates.at(i % dates.size());
    return date.isValid() ? QVariant(date) : QVariant();
}

// What row i holds in field c of the student table, as the field gives it.
QVariant edgeValue(const TField &field, int c, int i)
{
    // Adding the column to the row shifts each column along its list, so neighbouring fields of
    // one kind differ and a value read from the wrong column shows. Number columns 0 and 1 of row
    // 8, for example, take entries 8 (12345.678) and 9 (blank).
    switch (field.kind()) {
    case FieldKind::Number:
        return edgeNumber(i + c);
    case FieldKind::Text:
        return edgeText(i + c, field.size());
    case FieldKind::Date:
        return edgeDate(i + c);
    }
    return {};
}

// The cursor's every field against what row i holds.
bool holdsRow(const TTable &table, int i, QString &why)
{
    // Returns at the first field that differs and describes it in why, which is left untouched
    // when the whole row matches.
    for (int c = 0; c < table.fields().size(); ++c) {
        const TField &field = *table.fields().at(c);
        const QVariant expected = edgeValue(field, c, i);
        const QVariant read = field.value();
        // Blankness is compared first, because a null converted to a number or text would pass for
        // 0 or an empty string.
        bool same = read.isNull() == expected.isNull();
        if (same && !expected.isNull()) {
            switch (field.kind()) {
            case FieldKind::Number:
                // The type is checked along with the value, since QVariant would quietly convert a
                // number delivered as text. Doubles are compared exactly, with no tolerance; -0.0
                // and 0.0 count as equal here.
                same = read.typeId() == QMetaType::Double && read.toDouble() == expected.toDouble();
                break;
            case FieldKind::Text:
                same = read.typeId() == QMetaType::QString && read.toString() == expected.toString();
                break;
            case FieldKind::Date:
                same = read.typeId() == QMetaType::QDate && read.toDate() == expected.toDate();
                break;
            }
        }
        if (!same) {
            // The three texts go in with one arg call, which replaces their markers in a single
            // pass. With chained calls, a percent sign and digit inside a value could be taken for
            // a marker.
            why = QStringLiteral("row %1, field %2: read %3, expected %4")
                      .arg(i)
                      .arg(field.fieldName(), read.toString(), expected.toString());
            return false;
        }
    }
    return true;
}

} // namespace

// Qt Test runs the private slots in the order declared, and repeats them for each global data row.
class TestCursorEngines : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before any test; the rows added here are what QFETCH_GLOBAL reads as
    // "engine" in each of them.
    void initTestCase_data() { EngineTestDatabase::addEngineRows(); }
    // Runs before every test. Numbers and dates typed as text, such as "12.5" and "2/29/2024",
    // depend on the default locale, so it must not come from the machine running the tests.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void walksEveryRecordInOrderPageByPage();
    void everyFieldOfEdgeValuesReadsTheSameBothWaysAcrossPages();
    void indexOrderPutsBlanksFirst();
    void postWritesOneRecordAndKeepsIt();
    void secondEditOfLockedRecordIsRefusedUntilPost();
    void postOfRecordChangedElsewhereDropsTheEditAndShowsItAsStored();
    void otherDesksChangeIsSeenAtNextMove();
    void browsingCursorFollowsAnotherDesksSaveAndNeverAnEdit();
    void userWhoMayOnlyReadOpensReadOnly();
    void otherProgramsLockRefusesEditAndGoesWhenKilled();
    void twoProgramsIncrementingEndAtTwiceN();
    void connectionLostMidEditKeepsValuesAndNextPostReconnects();
    void aMissingIndexIsNamedWhereTheTableLives();
};

// Walks 300 records forward to the end, part of the way back, and to the start again, comparing
// the name at every step so that a record skipped or repeated at a page boundary is caught.
void TestCursorEngines::walksEveryRecordInOrderPageByPage()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const int count = 300; // several pages of read-ahead
    // The codes run down from 300 to 1 while the names run up, so a walk that followed the code
    // instead of the order of adding would start at "Aluno 299".
    for (int i = 0; i < count; ++i)
        db.addRow(students, {{name, QStringLiteral("Aluno %1").arg(i)}, {code, double(count - i)}});
    auto table = openCursor(db);
    QCOMPARE(nameOf(*table), QStringLiteral("Aluno 0"));
    int seen = 1;
    // eof() turns true on the move past the last record, not on reaching it, so the loop body
    // still sees "Aluno 299" and seen ends at 300.
    for (table->next(); !table->eof(); table->next())
        QCOMPARE(nameOf(*table), QStringLiteral("Aluno %1").arg(seen++));
    QCOMPARE(seen, count);
    table->last();
    QCOMPARE(nameOf(*table), QStringLiteral("Aluno %1").arg(count - 1));
    // Goes from record 298 back to 180, which is 119 steps and so more than one page of 64.
    for (int i = count - 2; i >= count - 120; --i) {
        table->prior();
        QCOMPARE(nameOf(*table), QStringLiteral("Aluno %1").arg(i));
    }
    table->first();
    // first() sets bof() at once, whereas prior() sets it only when asked to go before the first
    // record.
    QVERIFY(table->bof());
    QCOMPARE(nameOf(*table), QStringLiteral("Aluno 0"));
}

void TestCursorEngines::everyFieldOfEdgeValuesReadsTheSameBothWaysAcrossPages()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const int count = 300; // pages of 64, and on a server read-ahead that grows past them
    {
        // A cursor on the still empty table supplies the names, kinds and sizes of the fields, so
        // the data fits whatever columns the table has. The block closes it before the cursor
        // under test opens.
        auto layout = openCursor(db, QStringLiteral("TableLayout"));
        for (int i = 0; i < count; ++i) {
            QVariantMap values;
            for (int c = 0; c < layout->fields().size(); ++c) {
                const TField &field = *layout->fields().at(c);
                const QVariant value = edgeValue(field, c, i);
                // Dates are stored as ISO text such as 2024-02-29, while holdsRow insists on
                // getting a QDate back from the field. A blank date goes in as null.
                values.insert(field.fieldName(), field.kind() == FieldKind::Date && !value.isNull()
                                                     ? QVariant(value.toDate().toString(Qt::ISODate))
                                                     : value);
            }
            db.addRow(students, values);
        }
    }
    auto table = openCursor(db);
    QString why;
    // The lists have 10, 5 and 6 entries and none of these divides 64, so a page delivered twice
    // would show shifted values in fields of every kind.
    for (int i = 0; i < count; ++i, table->next()) {
        QVERIFY(!table->eof());
        QVERIFY2(holdsRow(*table, i, why), qPrintable(why));
    }
    // The 300th next() had nowhere to go, which proves that there are no records beyond the ones
    // added.
    QVERIFY(table->eof());
    table->last();
    for (int i = count - 1; i >= 0; --i, table->prior())
        QVERIFY2(holdsRow(*table, i, why), qPrintable(why));
    QVERIFY(table->bof());
    // Edit and Post compare the record with what was read: every edge value compares equal to
    // itself as stored, so the Post goes through and leaves the other fields as they were.
    table->first();
    for (int i = 0; i < count; ++i, table->next()) {
        // Edits nine rows, 0, 37, 74 and on to 296, with at least one in each page of 64. As 37
        // shares no factor with 10, 5 or 6, they also start at different places in the lists of
        // edge values.
        if (i % 37 != 0)
            continue;
        table->edit();
        table->fieldByName(code)->setValue(double(100000 + i));
        table->post();
        QCOMPARE(table->state(), TTable::State::Browse);
        QCOMPARE(table->fieldByName(code)->value().toDouble(), double(100000 + i));
        // The edited column is found by position so that the loop can leave it out; it now holds
        // 100000 + i and no longer its edge value.
        const int codeAt = int(table->fields().indexOf(table->fieldByName(code)));
        for (int c = 0; c < table->fields().size(); ++c)
            if (c != codeAt) {
                const TField &field = *table->fields().at(c);
                QCOMPARE(field.value(), edgeValue(field, c, i));
            }
    }
}

// Expects blank codes before all numbers, and records with equal codes in the order they were
// added: A before A2, both with code 1. Walking back must give the exact reverse, ties included.
void TestCursorEngines::indexOrderPutsBlanksFirst()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const QList<std::pair<QVariant, QString>> rows{
        {3.0, "C"}, {QVariant(), "blank1"}, {1.0, "A"}, {QVariant(), "blank2"}, {2.0, "B"}, {1.0, "A2"}};
    for (const auto &[value, text] : rows)
        db.addRow(students, {{code, value}, {name, text}});
    auto table = openCursor(db, QStringLiteral("TableRelatorio"), QStringLiteral("IndexCodigoAluno"));
    QStringList order{nameOf(*table)};
    for (table->next(); !table->eof(); table->next())
        order.append(nameOf(*table));
    QCOMPARE(order, QStringList({"blank1", "blank2", "A", "A2", "B", "C"}));
    // After the move past the end the cursor still stands on the last record, so "C" is taken here
    // before the first prior().
    QStringList backwards{nameOf(*table)};
    for (table->prior(); !table->bof(); table->prior())
        backwards.append(nameOf(*table));
    std::reverse(backwards.begin(), backwards.end());
    QCOMPARE(backwards, order);
}

// Takes one record through insert, edit and delete, and looks at the stored table after each, not
// just at the cursor.
void TestCursorEngines::postWritesOneRecordAndKeepsIt()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    auto table = openCursor(db);
    table->insert();
    table->fieldByName(name)->setAsText(QStringLiteral("Ana"));
    table->fieldByName(code)->setAsText(QStringLiteral("12.5"));
    table->fieldByName(QStringLiteral("DataInicioAluno"))->setAsText(QStringLiteral("2/29/2024"));
    table->post();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(db.rowCount(students), 1);
    // After Post the bookmark is the key of the new record, the same key by which the database is
    // asked directly.
    const qint64 key = table->bookmark().toLongLong();
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana"));
    QCOMPARE(db.value(students, key, QStringLiteral("DataInicioAluno")).toString(),
             QStringLiteral("2024-02-29"));
    table->edit();
    table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
    table->post();
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana Lima"));
    // The second Post changed just the name; the code typed at the insert must survive it.
    QCOMPARE(db.value(students, key, code).toDouble(), 12.5);
    // Another cursor opened now reads what was posted.
    auto other = openCursor(db, QStringLiteral("TableOutra"));
    QCOMPARE(nameOf(*other), QStringLiteral("Ana Lima"));
    QCOMPARE(other->fieldByName(QStringLiteral("DataInicioAluno"))->value().toDate(), QDate(2024, 2, 29));
    table->deleteRecord();
    QCOMPARE(db.rowCount(students), 0);
}

// Two cursors in one program exclude each other like two users: the lock belongs to the cursor,
// not to the process. The refusal carries the name of the cursor refused, which stays in Browse.
void TestCursorEngines::secondEditOfLockedRecordIsRefusedUntilPost()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    db.addRow(students, {{name, QStringLiteral("Ana")}});
    auto first = openCursor(db);
    auto second = openCursor(db, QStringLiteral("TableConexaoAluno"));
    first->edit();
    first->fieldByName(name)->setValue(QStringLiteral("Ana B"));
    QCOMPARE(messageOf([&] { second->edit(); }),
             QStringLiteral("TableConexaoAluno: Record locked by another user."));
    QCOMPARE(second->state(), TTable::State::Browse);
    first->post();
    second->edit(); // the lock went with the post
    // This cursor had read "Ana" when it opened. Seeing "Ana B" shows that edit() reads the record
    // afresh once it has the lock, so an edit does not start from old values.
    QCOMPARE(nameOf(*second), QStringLiteral("Ana B"));
    QCOMPARE(messageOf([&] { first->edit(); }),
             QStringLiteral("TableAlunos: Record locked by another user."));
    // Cancel must give up the lock as Post does; otherwise the unguarded edit() on the next line
    // would throw and fail the test.
    second->cancel();
    first->edit();
    first->cancel();
}

// The lock cannot stop a writer that ignores it, so Post compares the stored record with what
// edit() read. Here "Ana" was read and "Ana Maria" is found: nothing is written, the typed "Ana
// Paula" is dropped and the cursor shows the stored name.
void TestCursorEngines::postOfRecordChangedElsewhereDropsTheEditAndShowsItAsStored()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 key = db.addRow(students, {{name, QStringLiteral("Ana")}});
    auto table = openCursor(db);
    table->edit();
    table->fieldByName(name)->setValue(QStringLiteral("Ana Paula"));
    // Changed meanwhile by a writer that does not take the program's locks.
    db.exec(students, QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Ana Maria'"));
    const QString message = messageOf([&] { table->post(); });
    // The message names the record as it was when the edit began, not by the name typed since.
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: O registro de Ana foi alterado")),
             qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Ana Maria"));
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana Maria"));
}

// Read-ahead must not hide later changes: a record already fetched and then altered, and one added
// after the cursor opened, both have to appear as stored when the cursor reaches them.
void TestCursorEngines::otherDesksChangeIsSeenAtNextMove()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    db.addRow(students, {{name, QStringLiteral("Ana")}});
    const qint64 second = db.addRow(students, {{name, QStringLiteral("Bia")}});
    auto table = openCursor(db);
    table->next();
    table->prior(); // the second record is read ahead now
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    db.exec(students,
            QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Beatriz' WHERE tivelmar_key = ?"),
            {second});
    db.addRow(students, {{name, QStringLiteral("Caio")}});
    // As between two clicks of a person: the event loop turns, then the next move.
    QTest::qWait(200);
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Beatriz"));
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Caio"));
}

// Another desk's save, as it lands: on a server its commit tells the other desks.
void otherDeskSaves(EngineTestDatabase &db, const QString &sql, const QVariantList &values)
{
    db.exec(students, sql, values);
    // A table file has no such channel, so there the cursor has to find the change by itself. The
    // notice follows the save; sent first, it could lead a cursor to read the old value.
    if (db.isServer())
        db.exec(students, QStringLiteral("SELECT pg_notify('tivelmar_changes', 'Alunos')"));
}

void TestCursorEngines::browsingCursorFollowsAnotherDesksSaveAndNeverAnEdit()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    db.addRow(students, {{name, QStringLiteral("Ana")}});
    const qint64 second = db.addRow(students, {{name, QStringLiteral("Bia")}});
    const qint64 third = db.addRow(students, {{name, QStringLiteral("Caio")}});
    auto table = openCursor(db);
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Bia"));
    // Collects the cursor's messages to the user from here on, so the counts below tell a silent
    // refresh from an announced one.
    QSignalSpy notices(table.get(), &TTable::notice);

    // Nobody moves: the record shown follows what is stored.
    otherDeskSaves(db,
                   QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Beatriz' WHERE tivelmar_key = ?"),
                   {second});
    // QTRY_COMPARE keeps the event loop turning while it waits, and the refresh needs that, as no
    // call on the cursor asks for it.
    QTRY_COMPARE(nameOf(*table), QStringLiteral("Beatriz"));
    // A changed value is simply shown; only the deletion below earns a notice.
    QCOMPARE(notices.size(), 0);

    // Deleted elsewhere: its neighbour takes its place, with a line saying so.
    otherDeskSaves(db, QStringLiteral("DELETE FROM \"Alunos\" WHERE tivelmar_key = ?"), {second});
    QTRY_COMPARE(nameOf(*table), QStringLiteral("Caio"));
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.at(0).at(0).toString().contains(QStringLiteral("excluído em outra estação")));

    // A person typing keeps what they typed; Post's check decides later.
    table->edit();
    table->fieldByName(name)->setValue(QStringLiteral("Caio Digitado"));
    otherDeskSaves(
        db, QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Caio Outro' WHERE tivelmar_key = ?"),
        {third});
    QTest::qWait(1200); // more than two looks of the cursor at the table
    // Both checks matter: the cursor must still be editing, and the typed name must not have given
    // way to "Caio Outro".
    QCOMPARE(table->state(), TTable::State::Edit);
    QCOMPARE(nameOf(*table), QStringLiteral("Caio Digitado"));
}

// The right to write is taken away before the cursor opens. Opening and reading must still work,
// while edit() and insert() are refused at the call itself, before anything can be typed.
void TestCursorEngines::userWhoMayOnlyReadOpensReadOnly()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    db.addRow(students, {{name, QStringLiteral("Ana")}});
    db.makeReadOnly(students);
    auto table = openCursor(db);
    QVERIFY(table->isReadOnly());
    QCOMPARE(nameOf(*table), QStringLiteral("Ana"));
    QCOMPARE(messageOf([&] { table->edit(); }),
             QStringLiteral("TableAlunos: Cannot modify a read-only dataset"));
    QCOMPARE(messageOf([&] { table->insert(); }),
             QStringLiteral("TableAlunos: Cannot modify a read-only dataset"));
}

void TestCursorEngines::otherProgramsLockRefusesEditAndGoesWhenKilled()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 key = db.addRow(students, {{name, QStringLiteral("Ana")}});
    const auto other = startOther(db, {QStringLiteral("edit"), QString::number(key)});
    // The helper says "editing" after its edit() has succeeded, so waiting for the line makes sure
    // the lock is held before this program tries.
    QCOMPARE(other->line(), QStringLiteral("editing"));
    auto table = openCursor(db);
    QCOMPARE(messageOf([&] { table->edit(); }),
             QStringLiteral("TableAlunos: Record locked by another user."));
    // A killed program gets no chance to cancel, so the lock has to vanish with its process or its
    // connection.
    other->kill();
    // Tries edit() again until the lock is gone. The macro can evaluate the call once more after
    // it has succeeded, so edit() on a cursor already editing must raise nothing.
    QTRY_COMPARE_WITH_TIMEOUT(messageOf([&] { table->edit(); }), QStringLiteral("<no error>"), 5000);
    table->fieldByName(name)->setValue(QStringLiteral("Ana depois"));
    table->post();
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana depois"));
}

// Two helpers each add 1 to the same field 100 times, retrying when refused. If both read 41 and
// both wrote 42, one addition would be lost and the total would fall short of 200.
void TestCursorEngines::twoProgramsIncrementingEndAtTwiceN()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 key =
        db.addRow(students, {{name, QStringLiteral("Contador")}, {QStringLiteral("PesoAluno"), 0.0}});
    const int n = 100;
    const auto one = startOther(db, {QStringLiteral("increment"), QString::number(n)});
    const auto two = startOther(db, {QStringLiteral("increment"), QString::number(n)});
    QCOMPARE(one->line(60000), QStringLiteral("done %1").arg(n));
    QCOMPARE(two->line(60000), QStringLiteral("done %1").arg(n));
    QCOMPARE(db.value(students, key, QStringLiteral("PesoAluno")).toDouble(), 2.0 * n);
}

// Contrast with a record changed elsewhere: a failed connection says nothing about the record, so
// the failed Post leaves the cursor in Edit with the typed values, and nothing is stored.
void TestCursorEngines::connectionLostMidEditKeepsValuesAndNextPostReconnects()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != u"postgresql")
        QSKIP("a table file has no connection to lose");
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 key = db.addRow(students, {{name, QStringLiteral("Ana")}});
    auto table = openCursor(db);
    table->edit();
    table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
    // The server ends the program's session (a restart, a network cut).
    QVERIFY(db.server()->exec(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                       "WHERE datname = current_database() AND application_name = 'tivelmar'")));
    const QString message = messageOf([&] { table->post(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("connection")),
             qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Edit);
    QCOMPARE(nameOf(*table), QStringLiteral("Ana Lima"));
    // The stored name is still the old one, so the failed Post did not write before reporting its
    // error.
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana"));
    // The next action connects again, takes the lock again and posts.
    table->post();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana Lima"));
}

// Supplies main() with a QCoreApplication, which is enough for the event loop that the waiting
// tests rely on and needs no display.
QTEST_GUILESS_MAIN(TestCursorEngines)
#include "tst_cursorengines.moc"

void TestCursorEngines::aMissingIndexIsNamedWhereTheTableLives()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    // The cursor is never returned here: open() throws inside openCursor, and the half-prepared
    // table is freed as the exception leaves.
    const QString message =
        messageOf([&] { openCursor(db, QStringLiteral("TableAlunos"), QStringLiteral("IndexNenhum")); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: Index 'IndexNenhum' not found in the table ")),
             qPrintable(message));
    // A file where there is one, the server's table where there is none.
    QCOMPARE(message.contains(QStringLiteral("table file")), !db.isServer());
    // Together with the check above, this allows exactly one of the two wordings on each engine,
    // so a server user is not sent looking for a file.
    QCOMPARE(message.contains(QStringLiteral("the table Alunos on the server (database ")), db.isServer());
}
