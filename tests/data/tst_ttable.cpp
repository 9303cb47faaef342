#include "errors.h"
#include "recordinglink.h"
#include "tdatasource.h"
#include "testdatabase.h"
#include "tfield.h"
#include "ttable.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tivelmar;
using tivelmar::test::RecordingLink;
using tivelmar::test::TestDatabase;

namespace {

const QString students = QStringLiteral("Alunos.DB");
const QString attendance = QStringLiteral("Presenca.DB");

// A cursor on one of the test database's files, without a declared list, opened.
std::unique_ptr<TTable> openCursor(const TestDatabase &db, const QString &file,
                                   const QString &name = QStringLiteral("TableAlunos"))
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(name);
    table->setDatabaseName(db.databaseName());
    table->setTableName(file);
    table->open();
    return table;
}

QString nameOf(const TTable &table)
{
    return table.fieldByName(QStringLiteral("NomeAluno"))->value().toString();
}

void addStudents(TestDatabase &db, const QStringList &names)
{
    double code = 1;
    for (const QString &name : names)
        db.addRow(students, {{QStringLiteral("CodigoAluno"), code++}, {QStringLiteral("NomeAluno"), name}});
}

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

class TestTTable : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void openStandsOnFirstRecordInBrowse();
    void nextAndPriorStopAtTheEnds();
    void insertPostStoresRecordThatStaysCurrent();
    void editPostRewritesOnlyThatRecord();
    void deleteMovesToNextElsePrevious_data();
    void deleteMovesToNextElsePrevious();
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
    QCOMPARE(table->fields().size(), 32);
    QCOMPARE(table->fields().at(6)->objectName(), QStringLiteral("TableAlunosEmailAluno"));
}

void TestTTable::nextAndPriorStopAtTheEnds()
{
    TestDatabase db;
    addStudents(db, {QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")});
    auto table = openCursor(db, students);
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Bruno"));
    table->next();
    table->next();
    QCOMPARE(nameOf(*table), QStringLiteral("Carla"));
    QVERIFY(table->eof());
    table->prior();
    table->prior();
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
    QVERIFY(table->fieldByName(QStringLiteral("NomeAluno"))->isNull());
    table->fieldByName(QStringLiteral("NomeAluno"))->setAsText(QStringLiteral("Carla"));
    table->fieldByName(QStringLiteral("PesoAluno"))->setAsText(QStringLiteral("61,5"));
    table->fieldByName(QStringLiteral("DataInicioAluno"))->setAsText(QStringLiteral("05/03/2025"));
    table->post();
    QCOMPARE(table->state(), TTable::State::Browse);
    QCOMPARE(nameOf(*table), QStringLiteral("Carla"));
    const QList<QVariantMap> rows = db.rows(students);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Carla"));
    QCOMPARE(rows.at(2).value(QStringLiteral("PesoAluno")).toDouble(), 61.5);
    QCOMPARE(rows.at(2).value(QStringLiteral("DataInicioAluno")).toString(), QStringLiteral("2025-03-05"));
    QVERIFY(rows.at(2).value(QStringLiteral("UF")).isNull());
}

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
    QCOMPARE(rows.at(1).value(QStringLiteral("CodigoAluno")).toDouble(), 2.0);
}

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
    for (const QVariantMap &row : db.rows(students))
        names.append(row.value(QStringLiteral("NomeAluno")).toString());
    QCOMPARE(names, left);
}

QTEST_GUILESS_MAIN(TestTTable)
#include "tst_ttable.moc"
