// A record deleted from any of the three registration windows is kept: another program lists it
// and puts it back as it was.

#include "app/startup.h"
#include "boxanswerer.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "windowdriving.h"

#include <QProcess>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::TestDatabase;

// Each data row names a window, its delete button, the answer to its question and the line the
// tool should list; one test body serves all three windows.
class TestDeleteFromWindows : public QObject {
    Q_OBJECT

    // The database tool as another program on the same database folder.
    QString runTool(const TestDatabase &db, const QStringList &arguments, int expectedCode = 0)
    {
        // A separate process sees just what is on disk, so a deleted record that was kept only in
        // memory would not be listed.
        QProcess tool;
        // Starts from this process's environment and sets the root to the test's folder, so the
        // tool works on the same tables as the windows.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIVELMAR_ROOT"), db.root());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(TIVELMAR_DB_TOOL), arguments);
        // qFail() records the failure with the tool's error output but does not leave the
        // function, so the output so far is still returned.
        if (!tool.waitForFinished(30000) || tool.exitCode() != expectedCode)
            QTest::qFail(qPrintable(QString::fromUtf8(tool.readAllStandardError())), __FILE__, __LINE__);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }

    void aRecordDeletedInAWindowIsKeptAndComesBack_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("listed");
        // The %1 stands for the time of deletion, known only after the click. The listing names
        // the first columns alone; the weight and start date are there for the comparison of the
        // whole row at the end.
        QTest::newRow("student") << "FormCadastroAluno"
                                 << "BitBtn6"
                                 << "&Yes"
                                 << "Alunos.DB"
                                 << QVariantMap{{"CodigoAluno", 12.0},
                                                {"NomeAluno", "Ana Souza"},
                                                {"PesoAluno", 41.5},
                                                {"DataInicioAluno", "2023-02-01"}}
                                 << "Alunos, record 1, deleted %1: CodigoAluno 12; NomeAluno Ana Souza";
        QTest::newRow("instructor") << "FormCadastroInstrutor"
                                    << "BitBtn6"
                                    << "&Yes"
                                    << "Instrutores.DB"
                                    << QVariantMap{{"CodigoInstrutor", 3.0},
                                                   {"NomeInstrutor", "Kenji Kato"},
                                                   {"DanInstrutor", 4.0}}
                                    << "Instrutores, record 1, deleted %1: CodigoInstrutor 3; NomeInstrutor "
                                       "Kenji Kato";
        // The attendance window deletes without a question.
        QTest::newRow("attendance") << "FormPresenca"
                                    << "BitBtnExcluir"
                                    << ""
                                    << "Presenca.DB"
                                    << QVariantMap{{"NomeAluno", "Ana Souza"},
                                                   {"NomeInstrutor", "Kenji Kato"},
                                                   {"DiaSemana", "Segunda"},
                                                   {"Mes", "Março"}}
                                    << "Presenca, record 1, deleted %1: NomeAluno Ana Souza; NomeInstrutor "
                                       "Kenji Kato; DiaSemana Segunda; Mes Março";
    }
    void aRecordDeletedInAWindowIsKeptAndComesBack()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, answer);
        QFETCH(QString, fileName);
        QFETCH(QVariantMap, record);
        QFETCH(QString, listed);
        TestDatabase db;
        db.addRow(fileName, record);
        // Read back from the table instead of using the record, so that columns left unset take
        // part in the final comparison too.
        const QList<QVariantMap> before = db.rows(fileName);
        WindowSet windows;
        windows.create();
        TForm *form = nullptr;
        // The window is looked up by object name because the data rows are built before any window
        // exists.
        for (TForm *made : windows.windows())
            if (made->objectName() == window)
                form = made;
        QVERIFY(form);
        QVERIFY(test::showActive(form));

        {
            // An empty answer means that no question is expected. An answerer for "OK" still
            // stands by, so an unexpected box is closed and then reported by the answered() check.
            BoxAnswerer answerer(answer.isEmpty() ? QStringLiteral("OK") : answer);
            QTest::mouseClick(form->component<TBitBtn>(button), Qt::LeftButton);
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QCOMPARE(answerer.answered(), !answer.isEmpty());
        }
        QCOMPARE(db.rowCount(fileName), 0);

        const QString shown = runTool(db, {QStringLiteral("deleted")});
        // Takes the time out of the listing. From "Alunos, record 1, deleted 05/03/2024 14:07:09:
        // CodigoAluno 12; ..." the first section keeps what follows ", deleted ", and the second
        // keeps the pieces up to the third colon, "05/03/2024 14:07:09".
        const QString when = shown.section(QStringLiteral(", deleted "), 1).section(u':', 0, 2);
        // The tool's own time is put into the expected line, so everything around it is compared
        // exactly; the line below checks that time against the clock.
        QCOMPARE(shown, listed.arg(when) + u'\n');
        QVERIFY(QDateTime::fromString(when, QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                    .secsTo(QDateTime::currentDateTime()) < 120);
        // Record number 1 is the one the listing gave for this table.
        runTool(db, {QStringLiteral("undelete"), fileName, QStringLiteral("1")});
        QCOMPARE(db.rows(fileName), before);
    }
};

TIVELMAR_TEST_MAIN(TestDeleteFromWindows)
#include "tst_deletefromwindows.moc"
