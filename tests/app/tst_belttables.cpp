/*
 * Checks that the belt tables reach a database laid out without them, and that they pass through
 * the tool's backup, restore and copy. One test runs for each engine row: it strips the layout,
 * asks the tool's check what is lacking, starts the program, and checks again. The other two work
 * on table files with a TestDatabase. The tool is run through runToolAsProgram on the same
 * database, so its effects are read back as row counts. The engine session is reset after each
 * test, so that none starts on the session of another.
 */
#include "app/startup.h"
#include "backup/backupfolder.h"
#include "backup/backupstore.h"
#include "boxanswerer.h"
#include "data/enginesession.h"
#include "engines/sqlite/databasesetup.h"
#include "enginetestdatabase.h"
#include "forms/unitcadastropresenca.h"
#include "pgtestserver.h"
#include "storage/tableschemas.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "toolrun.h"
#include "windowdriving.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::PgTestServer;
using tivelmar::test::runToolAsProgram;
using tivelmar::test::TestDatabase;
using tivelmar::test::ToolOutcome;

namespace {

// The local date as yyyy-MM-dd, ten characters, so that it can be compared with the first ten of a
// stored date and time.
QString isoToday()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

} // namespace

class TestBeltTables : public QObject {
    Q_OBJECT

    /// Takes the database back to the layout before the belts: no Faixas and Graduacoes, and
    /// attendance entries without the day they were entered.
    static void makeOld(EngineTestDatabase &db)
    {
        if (db.isServer()) {
            db.exec(QStringLiteral("Alunos"), QStringLiteral("DROP TABLE \"Faixas\", \"Graduacoes\""));
        } else {
            const QString folder = db.root() + QStringLiteral("/D/Dirizazuvize/BancodeDados/");
            QVERIFY(QFile::remove(folder + QStringLiteral("Faixas.DB")));
            QVERIFY(QFile::remove(folder + QStringLiteral("Graduacoes.DB")));
        }
        // The column goes on both engines with the same statement; only the way the two tables are
        // removed differs.
        db.exec(QStringLiteral("Presenca"),
                QStringLiteral("ALTER TABLE \"Presenca\" DROP COLUMN \"DataRegistro\""));
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    void cleanup() { EngineSession::reset(); }

    void anOlderDatabaseIsBroughtUpToDateByAStart_data() { EngineTestDatabase::addEngineRows(); }
    void anOlderDatabaseIsBroughtUpToDateByAStart()
    {
        QFETCH(QString, engine);
        EngineTestDatabase db(engine);
        TIVELMAR_REQUIRE_ENGINE(db);
        makeOld(db);
        db.addRow(QStringLiteral("Alunos"),
                  {{"CodigoAluno", 1.0}, {"NomeAluno", QStringLiteral("Ana Souza")}});
        // Entered while the column is gone, so the upgrade has a record without an entry day to
        // carry over.
        db.addRow(QStringLiteral("Presenca"), {{"NomeAluno", QStringLiteral("Ana Souza")}});

        // The check only reads: it tells what the next start adds, and finds nothing wrong.
        const ToolOutcome checked = runToolAsProgram({QStringLiteral("check")});
        QVERIFY2(checked.code == 0, qPrintable(checked.out + checked.err));
        // Three additions are announced: the tables Faixas and Graduacoes, and the column
        // DataRegistro of Presenca.
        QCOMPARE(checked.out.count(QStringLiteral("at its next start")), 3);
        QCOMPARE(db.rowCount(QStringLiteral("Presenca")), 1);
        if (!db.isServer())
            QVERIFY(!QFile::exists(db.root() + QStringLiteral("/D/Dirizazuvize/BancodeDados/Faixas.DB")));

        {
            // The block ends the windows and the box answerer before the tool checks the database
            // a second time.
            WindowSet windows;
            test::BoxAnswerer noBox;
            QVERIFY(startUp(windows));
            QVERIFY(!noBox.answered());
            // The start fills Faixas with the eight first belts, while Graduacoes begins empty: no
            // promotion is made up for the student already there.
            QCOMPARE(db.rowCount(QStringLiteral("Faixas")), 8);
            QCOMPARE(db.rowCount(QStringLiteral("Graduacoes")), 0);
            // Asked for on its own, because value() of a missing key is null as well: the next
            // check alone would pass without the column.
            QVERIFY(db.rows(QStringLiteral("Presenca")).value(0).contains(QStringLiteral("DataRegistro")));
            QVERIFY(
                db.rows(QStringLiteral("Presenca")).value(0).value(QStringLiteral("DataRegistro")).isNull());

            // A new entry keeps the day it was entered, which the window never shows.
            QVERIFY(test::showActive(FormPresenca));
            // The entry goes the way a user makes it: new, the start of a name typed into the
            // focused field, save. The record must then hold the full name "Ana Souza", not the
            // typed "Ana".
            QTest::mouseClick(FormPresenca->component<TBitBtn>(QStringLiteral("BitBtnNovo")), Qt::LeftButton);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ana"));
            QTest::mouseClick(FormPresenca->component<TBitBtn>(QStringLiteral("BitBtnSalvar")),
                              Qt::LeftButton);
            const QList<QVariantMap> entries = db.rows(QStringLiteral("Presenca"));
            QCOMPARE(entries.size(), 2);
            QCOMPARE(entries.at(1).value(QStringLiteral("NomeAluno")).toString(),
                     QStringLiteral("Ana Souza"));
            // Only the date part is compared, as the time of the entry cannot be foretold.
            QCOMPARE(entries.at(1).value(QStringLiteral("DataRegistro")).toString().left(10), isoToday());
        }
        const ToolOutcome again = runToolAsProgram({QStringLiteral("check")});
        QCOMPARE(again.code, 0);
        QCOMPARE(again.out.count(QStringLiteral("at its next start")), 0);
    }

    // Adds one promotion and a ninth belt, so that the counts 1 and 9 tell the user's records from
    // a fresh layout, which has 0 and 8.
    void theBeltTablesGoThroughBackupRestoreAndCopy()
    {
        TestDatabase db;
        db.addRow(QStringLiteral("Graduacoes.DB"),
                  {{"CodigoAluno", 1.0}, {"Faixa", QStringLiteral("Amarela")}});
        db.addRow(QStringLiteral("Faixas.DB"), {{"Ordem", 9.0}, {"Faixa", QStringLiteral("Coral")}});
        QCOMPARE(runToolAsProgram({QStringLiteral("backup")}).code, 0);
        const BackupStore store(backupfolder::location(databasesetup::programDatabaseName()));
        const QString name = store.list().value(0).name;
        QCOMPARE(store.list().value(0).rows(QStringLiteral("Faixas.DB")), 9);
        QCOMPARE(store.list().value(0).rows(QStringLiteral("Graduacoes.DB")), 1);

        // Lost since: restored from the backup.
        QFile::remove(db.filePath(QStringLiteral("Graduacoes.DB")));
        // An empty file of the right layout takes the place of the lost one, so the one promotion
        // counted after the restore can only have come from the backup.
        databasesetup::createTableFile(db.filePath(QStringLiteral("Graduacoes.DB")),
                                       *tableschemas::find(QStringLiteral("Graduacoes.DB")));
        const ToolOutcome restored = runToolAsProgram({QStringLiteral("restore"), name});
        QVERIFY2(restored.code == 0, qPrintable(restored.err));
        QCOMPARE(db.rowCount(QStringLiteral("Graduacoes.DB")), 1);
        QCOMPARE(db.rowCount(QStringLiteral("Faixas.DB")), 9);

        // To a server: the belts as the academy set them, not the first ones, and the promotions.
        PgTestServer server(false);
        // Asked only here, so that the backup and restore part above is still tested where no
        // server can be had.
        if (!server.isAvailable())
            QSKIP(qPrintable(server.unavailableReason()));
        const ToolOutcome copied =
            runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()});
        QVERIFY2(copied.code == 0, qPrintable(copied.err));
        // Nine, not eight: the added belt came over and the eight first ones were not entered
        // twice.
        QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM \"Faixas\"")).toInt(), 9);
        QCOMPARE(server.scalar(QStringLiteral("SELECT \"Faixa\" FROM \"Graduacoes\"")).toString(),
                 QStringLiteral("Amarela"));
    }

    void aBackupFromBeforeTheBeltsRestoresAndLeavesThemAlone()
    {
        TestDatabase db;
        db.addRow(QStringLiteral("Alunos.DB"), {{"CodigoAluno", 1.0}, {"NomeAluno", QStringLiteral("Ana")}});
        // Both files go before the backup is taken, so its manifest cannot name them.
        QFile::remove(db.filePath(QStringLiteral("Faixas.DB")));
        QFile::remove(db.filePath(QStringLiteral("Graduacoes.DB")));
        QCOMPARE(runToolAsProgram({QStringLiteral("backup")}).code, 0);
        const BackupStore store(backupfolder::location(databasesetup::programDatabaseName()));
        const QString name = store.list().value(0).name;
        QVERIFY(!store.list().value(0).table(QStringLiteral("Faixas.DB")));

        // Brings the two tables back as an upgrade does; what is entered from here on is newer
        // than the backup.
        databasesetup::upgradeLayout(databasesetup::programDatabaseName());
        db.addRow(QStringLiteral("Graduacoes.DB"),
                  {{"CodigoAluno", 1.0}, {"Faixa", QStringLiteral("Amarela")}});
        db.addRow(QStringLiteral("Alunos.DB"),
                  {{"CodigoAluno", 2.0}, {"NomeAluno", QStringLiteral("Bruno")}});
        const ToolOutcome restored = runToolAsProgram({QStringLiteral("restore"), name});
        QVERIFY2(restored.code == 0, qPrintable(restored.err));
        // Bruno, added after the backup, is gone: tables the backup holds are replaced whole. The
        // two it lacks keep their present records, one promotion and eight belts.
        QCOMPARE(db.rowCount(QStringLiteral("Alunos.DB")), 1);
        QCOMPARE(db.rowCount(QStringLiteral("Graduacoes.DB")), 1);
        QCOMPARE(db.rowCount(QStringLiteral("Faixas.DB")), 8);
    }
};

TIVELMAR_TEST_MAIN(TestBeltTables)
#include "tst_belttables.moc"
