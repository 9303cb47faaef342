// The record cursor on both engines: every case runs on the table files of a database folder and on
// the PostgreSQL test server (one global data row each), through the engine session as the program
// reaches its tables.

#include "core/errors.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "enginetestdatabase.h"
#include "otherprogram.h"

#include <QTest>
#include <memory>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::OtherProgram;

namespace {

const QString students = QStringLiteral("Alunos");
const QString name = QStringLiteral("NomeAluno");
const QString code = QStringLiteral("CodigoAluno");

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

QString nameOf(const TTable &table)
{
    return table.fieldByName(name)->value().toString();
}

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

} // namespace

class TestCursorEngines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { EngineTestDatabase::addEngineRows(); }
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void walksEveryRecordInOrderPageByPage();
    void indexOrderPutsBlanksFirst();
    void postWritesOneRecordAndKeepsIt();
    void secondEditOfLockedRecordIsRefusedUntilPost();
    void postOfRecordChangedElsewhereDropsTheEditAndShowsItAsStored();
    void otherDesksChangeIsSeenAtNextMove();
    void userWhoMayOnlyReadOpensReadOnly();
    void otherProgramsLockRefusesEditAndGoesWhenKilled();
    void twoProgramsIncrementingEndAtTwiceN();
    void connectionLostMidEditKeepsValuesAndNextPostReconnects();
    void aMissingIndexIsNamedWhereTheTableLives();
};

void TestCursorEngines::walksEveryRecordInOrderPageByPage()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const int count = 300; // several pages of read-ahead
    for (int i = 0; i < count; ++i)
        db.addRow(students, {{name, QStringLiteral("Aluno %1").arg(i)}, {code, double(count - i)}});
    auto table = openCursor(db);
    QCOMPARE(nameOf(*table), QStringLiteral("Aluno 0"));
    int seen = 1;
    for (table->next(); !table->eof(); table->next())
        QCOMPARE(nameOf(*table), QStringLiteral("Aluno %1").arg(seen++));
    QCOMPARE(seen, count);
    table->last();
    QCOMPARE(nameOf(*table), QStringLiteral("Aluno %1").arg(count - 1));
    for (int i = count - 2; i >= count - 120; --i) {
        table->prior();
        QCOMPARE(nameOf(*table), QStringLiteral("Aluno %1").arg(i));
    }
    table->first();
    QVERIFY(table->bof());
    QCOMPARE(nameOf(*table), QStringLiteral("Aluno 0"));
}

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
    QStringList backwards{nameOf(*table)};
    for (table->prior(); !table->bof(); table->prior())
        backwards.append(nameOf(*table));
    std::reverse(backwards.begin(), backwards.end());
    QCOMPARE(backwards, order);
}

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
    const qint64 key = table->bookmark().toLongLong();
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana"));
    QCOMPARE(db.value(students, key, QStringLiteral("DataInicioAluno")).toString(),
             QStringLiteral("2024-02-29"));
    table->edit();
    table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
    table->post();
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana Lima"));
    QCOMPARE(db.value(students, key, code).toDouble(), 12.5);
    // Another cursor opened now reads what was posted.
    auto other = openCursor(db, QStringLiteral("TableOutra"));
    QCOMPARE(nameOf(*other), QStringLiteral("Ana Lima"));
    QCOMPARE(other->fieldByName(QStringLiteral("DataInicioAluno"))->value().toDate(), QDate(2024, 2, 29));
    table->deleteRecord();
    QCOMPARE(db.rowCount(students), 0);
}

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
    QCOMPARE(nameOf(*second), QStringLiteral("Ana B"));
    QCOMPARE(messageOf([&] { first->edit(); }),
             QStringLiteral("TableAlunos: Record locked by another user."));
    second->cancel();
    first->edit();
    first->cancel();
}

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
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: O registro de Ana foi alterado")),
             qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Ana Maria"));
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana Maria"));
}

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
    QCOMPARE(other->line(), QStringLiteral("editing"));
    auto table = openCursor(db);
    QCOMPARE(messageOf([&] { table->edit(); }),
             QStringLiteral("TableAlunos: Record locked by another user."));
    other->kill();
    QTRY_COMPARE_WITH_TIMEOUT(messageOf([&] { table->edit(); }), QStringLiteral("<no error>"), 5000);
    table->fieldByName(name)->setValue(QStringLiteral("Ana depois"));
    table->post();
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana depois"));
}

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
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana"));
    // The next action connects again, takes the lock again and posts.
    table->post();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana Lima"));
}

QTEST_GUILESS_MAIN(TestCursorEngines)
#include "tst_cursorengines.moc"

void TestCursorEngines::aMissingIndexIsNamedWhereTheTableLives()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const QString message =
        messageOf([&] { openCursor(db, QStringLiteral("TableAlunos"), QStringLiteral("IndexNenhum")); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: Index 'IndexNenhum' not found in the table ")),
             qPrintable(message));
    // A file where there is one, the server's table where there is none.
    QCOMPARE(message.contains(QStringLiteral("table file")), !db.isServer());
    QCOMPARE(message.contains(QStringLiteral("the table Alunos on the server (database ")), db.isServer());
}
