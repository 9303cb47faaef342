// The fields a data-bound control's link holds: looked up again whenever the cursor remakes them,
// never used after the cursor deleted them (run under AddressSanitizer by tools/asan.sh).

#include "data/tdatasource.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/fielddatalink.h"
#include "testdatabase.h"

#include <QTest>
#include <QWidget>
#include <memory>

using namespace tivelmar;
using tivelmar::test::TestDatabase;

class TestFieldLinks : public QObject {
    Q_OBJECT
private slots:
    void linkFollowsFieldsRemadeWhileControlsWereDisabled_data();
    void linkFollowsFieldsRemadeWhileControlsWereDisabled();
};

void TestFieldLinks::linkFollowsFieldsRemadeWhileControlsWereDisabled_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::newRow("controls disabled meanwhile") << true;
    QTest::newRow("controls enabled") << false;
}

void TestFieldLinks::linkFollowsFieldsRemadeWhileControlsWereDisabled()
{
    QFETCH(bool, disabled);
    TestDatabase db;
    db.addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(db.databaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    TDataSource source;
    source.setDataSet(&table);
    QWidget box;
    QString shown;
    QString typed;
    FieldDataLink *linkPointer = nullptr;
    FieldDataLink link(
        box, {[&] { shown = linkPointer->field() ? linkPointer->field()->displayText() : QString(); },
              [&] { linkPointer->field()->setAsText(typed); }});
    linkPointer = &link;
    link.setFieldName(QStringLiteral("NomeAluno"));
    link.setDataSource(&source);
    table.open(); // no declared fields: the cursor makes them, and deletes them at close
    QCOMPARE(shown, QStringLiteral("Ana"));

    // What a report run does to the student cursor.
    if (disabled)
        table.disableControls();
    table.close();
    table.open();
    if (disabled)
        table.enableControls();
    QCOMPARE(link.field(), table.findField(QStringLiteral("NomeAluno")));
    QCOMPARE(shown, QStringLiteral("Ana"));
    QVERIFY(link.edit());
    typed = QStringLiteral("Ana Lima");
    link.setModified();
    table.post();
    QCOMPARE(table.fieldByName(QStringLiteral("NomeAluno"))->value().toString(), QStringLiteral("Ana Lima"));

    // Closed while disabled: the link holds no field at all, not the deleted one.
    table.disableControls();
    table.close();
    table.enableControls();
    QCOMPARE(link.field(), nullptr);
    QCOMPARE(shown, QString());
}

QTEST_MAIN(TestFieldLinks)
#include "tst_fieldlinks.moc"
