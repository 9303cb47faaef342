/*
 * Drives the program end to end: it starts the windows on a temporary database, damages files or
 * window definitions, presses buttons and menu entries, and checks the message boxes, the return
 * codes and what is left on disk. Before a test row runs, init() makes the database and points the
 * environment variable TIVELMAR_ROOT at it, so a row may wreck its files freely. Message boxes and
 * modal windows block the call that opens them, so the BoxAnswerer and the timers are set up
 * before that call and act from inside its event loop. The windows are reached through the global
 * Form pointers, which are filled when a WindowSet is created or started. The environment, the
 * default locale and the engine session are shared by the whole process, so a test that changes
 * the locale or the session has to put it back.
 */
#include "app/dailybackup.h"
#include "app/startup.h"
#include "app/unitpainelcontroles.h"
#include "boxanswerer.h"
#include "core/errors.h"
#include "core/regionalsettings.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "forms/unitchamada.h"
#include "forms/unitgraduacoes.h"
#include "forms/unitmodalidades.h"
#include "ownsettings.h"
#include "programrun.h"
#include "sideconnection.h"
#include "storage/databasefolder.h"
#include "storage/databaselocation.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "toolkit/tstatusbar.h"
#include "windowdriving.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;

namespace {

/// Runs SQL on one table file, outside the program (as another tool would).
void execOnFile(const QString &path, const QString &sql)
{
    tivelmar::test::SideConnection outside(path);
    // The check returns from this helper alone. If the SQL fails, the test is marked as failed but
    // the caller still runs its next statement. The statement goes into the message because many
    // callers share this one check.
    QVERIFY2(outside.exec(sql), qPrintable(sql + u' ' + outside.lastError()));
}

/// The window definitions, in the order a start makes the windows.
QStringList windowNames()
{
    // Each name is used as a resource name, as a file name in a folder of definitions, and,
    // through the length of the list, as the expected number of windows. The order also explains
    // the windowsMade values below: a fault that stops FormPresenca while it loads is reported
    // with the four windows before it already made.
    return {QStringLiteral("FormControle"),    QStringLiteral("FormCadastroAluno"),
            QStringLiteral("FormModalidades"), QStringLiteral("FormCadastroInstrutor"),
            QStringLiteral("FormPresenca"),    QStringLiteral("FormGraduacoes"),
            QStringLiteral("FormFaixas"),      QStringLiteral("FormChamada")};
}

// Separators are actions too, so they count in the positions of the returned list. In the first
// menu the separator is entry 2, which is why the entry after it is number 3.
QList<QAction *> menuEntries(QMenuBar *bar, int menu)
{
    return bar->actions().at(menu)->menu()->actions();
}

} // namespace

// Qt Test calls the private slots by itself. A slot whose name ends in _data fills a table, and
// the slot of the same name without that ending runs once for each row, with init() before every
// run. Two rows therefore never share a database, but they do share the process and its global
// state.
class TestApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // The folder that holds the .DB files of the current database. It is valid until the next
    // freshDatabase(), which deletes the tree it lies in.
    QString m_folder;
    test::OwnSettings m_settings;

    // Assigning the new QTemporaryDir deletes the previous one together with its files, so windows
    // still open on the old database should be destroyed first, as the damaged table test does.
    // The variable is set before createDatabase() so that the database is made under the new root.
    void freshDatabase()
    {
        m_root = std::make_unique<QTemporaryDir>();
        qputenv("TIVELMAR_ROOT", m_root->path().toLocal8Bit());
        m_folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    }

    /// A real window definition with one change a person might make by mistake.
    static QByteArray changed(const QByteArray &definition, const QString &change)
    {
        // This change needs the order of the components altered, not just a name, so the
        // definition is parsed and written out again. The other changes are plain replacements in
        // the text and depend on the definition having exactly one space after the colon.
        if (change == u"table last, DBEditFaixa on Faixa") {
            QJsonObject root = QJsonDocument::fromJson(definition).object();
            QJsonArray components = root.value(u"components").toArray();
            // Taking the first element moves the rest up, so taking position 0 twice moves the
            // first two components: [table, source, a, b] becomes [source, a, b, table] and then
            // [a, b, table, source]. The two keep their order to each other, and the boxes now
            // load before the table they show.
            components.append(components.takeAt(0)); // TableInstrutor
            components.append(components.takeAt(0)); // DataSource1
            root.insert(u"components", components);
            // The default output of toJson() is indented and puts one space after the colon, so
            // the replacement below finds its text whatever the spacing of the original was.
            QByteArray text = QJsonDocument(root).toJson();
            return text.replace(R"("DataField": "FaixaInstrutor")", R"("DataField": "Faixa")");
        }
        QByteArray text = definition;
        if (change == u"DBEdit3 on Faixa")
            return text.replace(R"("DataField": "FaixaAluno")", R"("DataField": "Faixa")");
        // Both names are changed to the same missing field, so the expected message is the same
        // whichever of the two is looked up first.
        if (change == u"modality list on Modalida")
            return text.replace(R"("KeyField": "Modalidade")", R"("KeyField": "Modalida")")
                .replace(R"("ListField": "Modalidade")", R"("ListField": "Modalida")");
        if (change == u"MasterSource FormCadastroAluno.DSAluno")
            return text.replace(R"("FormCadastroAluno.DSAlunos")", R"("FormCadastroAluno.DSAluno")");
        if (change == u"MasterSource FormAlunos.DSAlunos")
            return text.replace(R"("FormCadastroAluno.DSAlunos")", R"("FormAlunos.DSAlunos")");
        // A change that matches no branch gives the definition back as it was. This does not pass
        // unnoticed: the windows would then start, and expectFailedStart() requires that they do
        // not.
        return text;
    }

    /// Starts the windows, answers the "Application Error" box and checks what it said and
    /// that no window outlived the failed start.
    void expectFailedStart(WindowSet &windows, const QString &errorClass, const QString &message,
                           int windowsMade, bool namesTheTool = false)
    {
        // Stays empty until the probe has seen a modal window, and takes one value only. If the
        // probe never sees one, value(0, -1) below gives -1, which equals no expected count, so a
        // missed sample fails the test.
        QList<int> madeWhenBoxShown;
        BoxAnswerer answer;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            // The probe fires inside the event loop of the error box, while startUp() is still
            // waiting, because that is the one moment when the windows made so far can be counted.
            // Later they are gone. Only the first sample is kept.
            if (madeWhenBoxShown.isEmpty() && QApplication::activeModalWidget()) {
                int made = 0;
                // The casts give the pointers one common type, which the braced list needs. The
                // list holds the first five windows, so 5 means that at least these were made, not
                // that the program has five windows.
                for (QObject *w :
                     {static_cast<QObject *>(FormControle), static_cast<QObject *>(FormCadastroAluno),
                      static_cast<QObject *>(FormModalidades), static_cast<QObject *>(FormCadastroInstrutor),
                      static_cast<QObject *>(FormPresenca)})
                    made += w != nullptr;
                madeWhenBoxShown.append(made);
            }
        });
        probe.start(1);
        // startUp() shows the box itself and returns false only once it has been answered, so the
        // answerer can be asked about it straight away.
        QVERIFY(!startUp(windows));
        QVERIFY(answer.answered());
        QCOMPARE(answer.box().title, QStringLiteral("Application Error"));
        QCOMPARE(answer.box().icon, QMessageBox::Critical);
        QCOMPARE(answer.box().buttons, QStringList{"OK"});
        // The module is this test program, as that is what is running. The text between "at " and
        // the end of that first sentence is not compared; the checks pin what stands before it and
        // the message that follows it.
        const QString prefix = QStringLiteral("Exception %1 in module tst_app at ").arg(errorClass);
        QVERIFY2(answer.box().text.startsWith(prefix), qPrintable(answer.box().text));
        QVERIFY2(answer.box().text.contains(QStringLiteral(".\n") + message), qPrintable(answer.box().text));
        // Together these two checks ask for exactly one point at the end, whether or not the
        // thrown message brought its own.
        QVERIFY(answer.box().text.endsWith(QStringLiteral(".\n")));
        QVERIFY(!answer.box().text.endsWith(QStringLiteral("..\n")));
        // What is missing can be made again; what is malformed is not the tool's to mend.
        const QString toolLine =
            QStringLiteral(".\nPara criar o que falta (nada do que existe é apagado), use tivelmar-db init; "
                           "para ver o que está errado, tivelmar-db check.\n");
        // Compared as a truth value, so the row fails both when the hint is missing where it
        // belongs and when it appears for damage that the tool does not mend.
        QCOMPARE(answer.box().text.endsWith(toolLine), namesTheTool);
        QCOMPARE(madeWhenBoxShown.value(0, -1), windowsMade);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<TForm *>(w), "a window outlived the failed start");
        // The loop above sees only widgets that still exist, so a pointer left behind after its
        // window was deleted would get past it. The first and the fifth window stand for both ends
        // of the counted list.
        QCOMPARE(FormControle, nullptr);
        QCOMPARE(FormPresenca, nullptr);
    }

private slots:
    // Runs once, before the first init(), so even the first database is made with the tests' own
    // settings in use.
    void initTestCase()
    {
        // The user's settings of the tests' own, not the account's.
        m_settings.use();
        test::prepareWindowTests();
    }

    void init() { freshDatabase(); }

    void startupFailureShowsApplicationErrorAndMakesNoWindow_data()
    {
        // The damage column picks a branch in the test, and windowsMade is the number of windows
        // finished when the box appears. TableInstrutor belongs to the fourth window,
        // FormCadastroInstrutor, so its failure is expected with 3 made. The message need only be
        // the start of the real one, because it is looked for with contains().
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("windowsMade");
        QTest::addColumn<bool>("namesTheTool");
        QTest::newRow("no database folder") << "folder"
                                            << "EDBEngineError"
                                            << "TableRelatorio: " << 0 << true;
        QTest::newRow("no attendance file") << "presenca"
                                            << "EDBEngineError"
                                            << "TablePresenca: " << 4 << true;
        QTest::newRow("no student index") << "index"
                                          << "EDBEngineError"
                                          << "TableRelatorio: " << 0 << false;
        QTest::newRow("student file lacks UF") << "uf"
                                               << "EDatabaseError"
                                               << "TableAlunos: Field 'UF' not found." << 1 << false;
        QTest::newRow("instructor name is a number")
            << "kind"
            << "EDatabaseError"
            << "TableInstrutor: Type mismatch for field 'NomeInstrutor', expecting: String actual: Float."
            << 3 << false;
    }
    void startupFailureShowsApplicationErrorAndMakesNoWindow()
    {
        QFETCH(QString, damage);
        QFETCH(QString, errorClass);
        QFETCH(QString, message);
        QFETCH(int, windowsMade);
        QFETCH(bool, namesTheTool);
        const QString alunos = m_folder + QStringLiteral("/Alunos.DB");
        // The damage is done before any window exists, because the tables are opened during the
        // start and their failure there is what the rows expect.
        if (damage == QLatin1String("folder"))
            QVERIFY(QDir(m_folder).removeRecursively());
        else if (damage == QLatin1String("presenca"))
            QVERIFY(QFile::remove(m_folder + QStringLiteral("/Presenca.DB")));
        else if (damage == QLatin1String("index"))
            execOnFile(alunos, QStringLiteral("DROP INDEX IndexCodigoAluno"));
        else if (damage == QLatin1String("uf"))
            execOnFile(alunos, QStringLiteral("ALTER TABLE Alunos DROP COLUMN UF"));
        else if (damage == QLatin1String("kind")) {
            // The old file has to go first: CREATE TABLE would fail on a table that already
            // exists. SQLite then makes a new file at the same path, with a number in the column
            // that the window expects to hold text.
            QVERIFY(QFile::remove(m_folder + QStringLiteral("/Instrutores.DB")));
            execOnFile(
                m_folder + QStringLiteral("/Instrutores.DB"),
                QStringLiteral("CREATE TABLE Instrutores (CodigoInstrutor FLOAT, NomeInstrutor FLOAT)"));
        }

        WindowSet windows;
        expectFailedStart(windows, errorClass, message, windowsMade, namesTheTool);
    }

    void definitionErrorsFoundAfterAllWindowsLoadedFailTheStart_data()
    {
        // The window column names the definition to alter and change is the key that changed()
        // understands.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("windowsMade");
        // A box before its table is checked only once every window is loaded (the table was not
        // open when the box was told loaded); one after its table fails its window at once.
        QTest::newRow("box before its table on a missing field")
            << "FormCadastroInstrutor"
            << "table last, DBEditFaixa on Faixa"
            << "EDatabaseError"
            << "FormCadastroInstrutor.DBEditFaixa: Field 'Faixa' not found." << 5;
        QTest::newRow("box after its table on a missing field")
            << "FormCadastroAluno"
            << "DBEdit3 on Faixa"
            << "EDatabaseError"
            << "FormCadastroAluno.DBEdit3: Field 'Faixa' not found." << 1;
        QTest::newRow("lookup list on a missing field")
            << "FormPresenca"
            << "modality list on Modalida"
            << "EDatabaseError"
            << "FormPresenca.DBLookupComboBox1: Field 'Modalida' not found." << 4;
        // FormControle is made first and refers to a window made after it, so a reference can be
        // judged only when the windows are there. Both reference rows therefore expect 5 windows,
        // although the fault lies in the first definition.
        QTest::newRow("reference to a missing component")
            << "FormControle"
            << "MasterSource FormCadastroAluno.DSAluno"
            << "EReadError"
            << "FormControle.TableRelatorio: MasterSource refers to 'FormCadastroAluno.DSAluno', "
               "but window FormCadastroAluno has no component 'DSAluno'."
            << 5;
        QTest::newRow("reference to a missing window")
            << "FormControle"
            << "MasterSource FormAlunos.DSAlunos"
            << "EReadError"
            << "FormControle.TableRelatorio: MasterSource refers to 'FormAlunos.DSAlunos', "
               "but there is no window 'FormAlunos'."
            << 5;
    }
    void definitionErrorsFoundAfterAllWindowsLoadedFailTheStart()
    {
        QFETCH(QString, window);
        QFETCH(QString, change);
        QFETCH(QString, errorClass);
        QFETCH(QString, message);
        QFETCH(int, windowsMade);
        QTemporaryDir definitions;
        // The definitions are all copied, not just the altered one, since the WindowSet below
        // takes its windows from this folder.
        for (const QString &name : windowNames()) {
            QFile original(QStringLiteral(":/forms/%1.json").arg(name));
            QVERIFY(original.open(QIODevice::ReadOnly));
            QByteArray text = original.readAll();
            if (name == window)
                text = changed(text, change);
            // The file is closed, and its text written out, when this variable goes out of scope
            // at the end of the round. The definitions are therefore complete on disk before the
            // WindowSet is given the folder.
            QFile copy(definitions.filePath(name + QStringLiteral(".json")));
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(text);
        }
        WindowSet windows(definitions.path());
        expectFailedStart(windows, errorClass, message, windowsMade);
    }

    void unchangedDefinitionsFromAFolderStart()
    {
        // The counterpart of the test above: with the same folder but no change the start
        // succeeds, which shows that the failures there come from the change and not from loading
        // definitions out of a folder.
        QTemporaryDir definitions;
        for (const QString &name : windowNames())
            QVERIFY(QFile::copy(QStringLiteral(":/forms/%1.json").arg(name),
                                definitions.filePath(name + QStringLiteral(".json"))));
        WindowSet windows(definitions.path());
        QVERIFY(startUp(windows));
        QCOMPARE(windows.windows().size(), size_t(windowNames().size()));
    }

    void startupFailureTextKeepsASinglePoint()
    {
        // The message already ends with a point, so adding another without looking would give two.
        // The second argument is a full path, of which only the file name may appear as the
        // module.
        const QString text = startupFailureText(EDBEngineError(QStringLiteral("Ends with a point.")),
                                                QStringLiteral("/usr/bin/tivelmar"));
        QVERIFY(text.startsWith(QStringLiteral("Exception EDBEngineError in module tivelmar at ")));
        QVERIFY(text.endsWith(QStringLiteral(".\nEnds with a point.\n")));
    }

    void damagedTableFileBecomesReadOnlyWithOneNotice_data()
    {
        // The first column decides whether the check of a file is held back until somebody writes,
        // which makes the race between the two repeatable. The second chooses the kind of damage.
        QTest::addColumn<bool>("writeWhileChecking");
        QTest::addColumn<bool>("indexOutOfStep");
        QTest::newRow("check done before the first write") << false << false;
        QTest::newRow("write asked while the check runs") << true << false;
        // Damage only the full check finds: every page sound, the index not what its rows say.
        QTest::newRow("index out of step, check done") << false << true;
        QTest::newRow("index out of step, write while checking") << true << true;
    }

    void damagedTableFileBecomesReadOnlyWithOneNotice()
    {
        QFETCH(bool, writeWhileChecking);
        QFETCH(bool, indexOutOfStep);
        const QString path = QDir(m_folder).filePath(QStringLiteral("Alunos.DB"));
        // The recursion starts at 1 and goes on while x is below 200, so it adds the codes 1 to
        // 200 with the names "Aluno 1" to "Aluno 200". That gives the table enough content for one
        // of its pages to be worth damaging.
        execOnFile(path, QStringLiteral(
                             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) "
                             "INSERT INTO Alunos (CodigoAluno, NomeAluno) SELECT x, 'Aluno ' || x FROM n"));
        if (indexOutOfStep) {
            // The index's entries stay in ascending order while its definition says descending.
            SqliteConnection outside(path, SqliteConnection::Mode::ReadWrite);
            // With writable_schema on, the stored definition can be changed as plain text. The
            // index is not rebuilt, so its entries keep their old order and contradict the new
            // definition.
            outside.exec(QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                        "'CREATE INDEX \"IndexCodigoAluno\" ON \"Alunos\" (\"CodigoAluno\" "
                                        "DESC)' WHERE name = 'IndexCodigoAluno'"));
        } else {
            // The block ends the life of this file object, so the damage has reached the disk
            // before content() takes its copy. The same holds for the connection in the other
            // branch.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() - 4096); // a page of students overwritten, as a failing disk does
            file.write(QByteArray(4096, '\xA5'));
        }
        // Called once before the start and once after the refused writes. Comparing the two copies
        // shows that neither the check nor the refusals changed the file.
        const auto content = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray damaged = content();
        // Tries a complete change and gives back the text of the exception that stopped it. An
        // empty result means that the write was accepted, and this then fails the callers'
        // contains() checks.
        const auto refusal = [](TTable *cursor) {
            try {
                cursor->edit();
                cursor->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Outro"));
                cursor->post();
            } catch (const Exception &error) {
                return error.message();
            }
            return QString();
        };

        // Set before the start, because opening the tables is what brings the checks into play.
        EngineSession::instance().setHoldChecksUntilWrite(writeWhileChecking);
        // The session outlives the test, and a failed QVERIFY returns at once. The guard lifts the
        // hold on that way out too, so that later tests are not left with held checks.
        const auto release = qScopeGuard([] { EngineSession::instance().setHoldChecksUntilWrite(false); });
        QObject noticing;
        // Registered before startUp(), so the listener is in place before the first table is
        // opened. The object passed in is declared before the windows and so outlives them.
        noticeDamagedTables(&noticing);
        BoxAnswerer answer;
        WindowSet windows;
        QVERIFY(startUp(windows));
        auto *table = qobject_cast<TTable *>(FormCadastroAluno->findComponent(QStringLiteral("TableAlunos")));
        auto *instructors =
            qobject_cast<TTable *>(FormCadastroInstrutor->findComponent(QStringLiteral("TableInstrutor")));
        QVERIFY(table && table->isActive() && instructors && instructors->isActive());
        QString refused;
        if (writeWhileChecking) {
            // The windows are in use before the check has a verdict: nothing says damaged yet.
            QCoreApplication::processEvents();
            QVERIFY(!table->isReadOnly());
            QVERIFY(!answer.answered());
            // A person presses "Alterar": the edit waits for the verdict and is refused in a box.
            QVERIFY(test::showActive(FormCadastroAluno));
            // The button is used instead of refusal(), so the exception takes the program's own
            // way to a box. This is why the branch expects two boxes and the other branch, which
            // catches the exception itself, expects one.
            QTest::mouseClick(FormCadastroAluno->component<TBitBtn>(QStringLiteral("BitBtn5")),
                              Qt::LeftButton);
            QTRY_COMPARE(answer.boxes().size(), 2); // the refusal and the notice
            // The refusal is picked out by its icon, not its position, so the order in which the
            // two boxes arrive does not matter here.
            for (const test::SeenBox &seen : answer.boxes())
                if (seen.icon == QMessageBox::Critical)
                    refused = seen.text;
        } else {
            // Nothing is written in this branch before the verdict. The waiting macro keeps events
            // running until the check has finished and marked the table read-only by itself.
            QTRY_VERIFY(table->isReadOnly());
            refused = refusal(table);
            QTRY_COMPARE(answer.boxes().size(), 1); // three cursors on the file, one notice
        }
        QVERIFY2(refused.contains(QStringLiteral("Cannot modify a read-only dataset")) &&
                     refused.contains(QStringLiteral("is damaged")),
                 qPrintable(refused));
        QVERIFY(table->isReadOnly());
        QCOMPARE(table->state(), TTable::State::Browse);
        // Either 2 or 1, depending on the branch. The later checks compare with this number, so
        // they hold for both ways of running and still catch one extra box.
        const qsizetype boxes = answer.boxes().size();
        QStringList notices;
        for (const test::SeenBox &seen : answer.boxes())
            if (seen.text.contains(QStringLiteral("somente para leitura")))
                notices.append(seen.text);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("Alunos.DB")), qPrintable(notices.first()));
        // The instructors' file is sound: its first write waits for its own verdict and goes on.
        instructors->insert();
        QCOMPARE(instructors->state(), TTable::State::Insert);
        instructors->cancel();
        QVERIFY(refusal(table).contains(QStringLiteral("is damaged")));
        // Gives a notice that might have been queued by the second refusal its chance to appear
        // before the boxes are counted again.
        QCoreApplication::processEvents();
        QCOMPARE(answer.boxes().size(), boxes); // no second notice
        QCOMPARE(content(), damaged);           // not a byte written
        windows.destroy(); // with the checks still held in the second row: they are let go at once

        // A sound database gives no notice: its first write takes the verdict.
        freshDatabase();
        WindowSet sound;
        QVERIFY(startUp(sound));
        auto *students =
            qobject_cast<TTable *>(FormCadastroAluno->findComponent(QStringLiteral("TableAlunos")));
        QVERIFY(students);
        // Where the hold is on, this insert is what makes the check of the new file finish, so the
        // test covers a good verdict reached through a write as well as a bad one.
        students->insert();
        students->cancel();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!students->isReadOnly());
        QCOMPARE(answer.boxes().size(), boxes);
    }

    void damagedFileAtStartGivesItsNoticeThenTheBackupsFailure_data()
    {
        // The two rows force the two possible orders of events. The boxes must come in the same
        // order in both.
        QTest::addColumn<bool>("backupFailsFirst");
        QTest::newRow("the check's verdict first") << false;
        QTest::newRow("the backup's failure first") << true;
    }

    void damagedFileAtStartGivesItsNoticeThenTheBackupsFailure()
    {
        QFETCH(bool, backupFailsFirst);
        // Today's failure was not told yet.
        DatabaseLocation::userSettingsToWrite()->remove(AutomaticBackup::failureKey());
        const QString path = QDir(m_folder).filePath(QStringLiteral("Alunos.DB"));
        execOnFile(path, QStringLiteral(
                             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) "
                             "INSERT INTO Alunos (CodigoAluno, NomeAluno) SELECT x, 'Aluno ' || x FROM n"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() - 4096);
            file.write(QByteArray(4096, '\xA5'));
        }
        // With the hold on, the file gets no verdict before a write asks for one, so the backup is
        // sure to meet the damage first.
        EngineSession::instance().setHoldChecksUntilWrite(backupFailsFirst);
        const auto release = qScopeGuard([] { EngineSession::instance().setHoldChecksUntilWrite(false); });
        QObject noticing;
        DamageNotices *notices = noticeDamagedTables(&noticing);
        BoxAnswerer answer;
        WindowSet windows;
        QVERIFY(startUp(windows));
        DailyBackup backup(0);
        // Ties the backup's failure to the notices. This link lets the failure box wait until the
        // damaged file has had its own notice.
        backup.setDamageNotices(notices);
        // The spy is attached before any event can run, so the signal is not missed. wait() then
        // runs the event loop for up to 30 seconds, in which the backup can do its work.
        QSignalSpy finished(&backup, &DailyBackup::finished);
        QVERIFY(finished.wait(30'000));
        QCOMPARE(finished.first().first().value<AutomaticBackup::Outcome::Kind>(),
                 AutomaticBackup::Outcome::Kind::Failed);
        if (backupFailsFirst) {
            // Nothing said before the file's own verdict; a write asks for it.
            QCoreApplication::processEvents();
            QCOMPARE(answer.boxes().size(), 0);
            auto *table =
                qobject_cast<TTable *>(FormCadastroAluno->findComponent(QStringLiteral("TableAlunos")));
            // edit() is called directly, so its refusal arrives here as an exception and not as a
            // box. It brings the verdict, and the count of boxes below stays at the notice and the
            // backup's failure.
            QVERIFY_THROWS_EXCEPTION(Exception, table->edit());
        }
        QTRY_COMPARE(answer.boxes().size(), 2);
        const QString notice = answer.boxes().at(0).text;
        const QString failure = answer.boxes().at(1).text;
        QVERIFY2(notice.contains(QStringLiteral("somente para leitura")) && notice.contains(u"Alunos.DB"),
                 qPrintable(notice));
        QVERIFY2(failure.startsWith(QStringLiteral("A cópia de segurança diária não foi feita: o arquivo de "
                                                   "dados Alunos.DB está danificado.")),
                 qPrintable(failure));
        // The text is meant for the person at the screen, so the engine's name and its raw report
        // markers must not come through.
        QVERIFY2(!failure.contains(QStringLiteral("***")) && !failure.contains(QStringLiteral("SQLite")),
                 qPrintable(failure));
        QCoreApplication::processEvents();
        QCOMPARE(answer.boxes().size(), 2);
    }

    void windowsAreMadeInOrderWithReferencesSet()
    {
        WindowSet windows;
        windows.create();
        QCOMPARE(windows.windows().size(), size_t(windowNames().size()));
        QCOMPARE(windows.mainWindow(), FormControle);
        // There are seven captions for eight windows. The loop runs over the captions, so the
        // title and visibility of the last window are not checked here.
        const QStringList captions = {QString(175, QLatin1Char(' ')) +
                                          QStringLiteral("Centro de Treinamento Tivelmar"),
                                      QStringLiteral("Cadastros de  Alunos"),
                                      QStringLiteral("Modalidades"),
                                      QStringLiteral("Cadastro Instrutor"),
                                      QStringLiteral("Presença"),
                                      QStringLiteral("Graduações"),
                                      QStringLiteral("Faixas")};
        for (size_t i = 0; i < size_t(captions.size()); ++i) {
            QCOMPARE(windows.windows()[i]->windowTitle(), captions[qsizetype(i)]);
            QVERIFY(!windows.windows()[i]->isVisible());
        }
        // The source lives in a window made after FormControle, so it can be set only once that
        // window exists. The empty list of pending references below shows that nothing else is
        // still waiting.
        QCOMPARE(FormControle->findComponent(QStringLiteral("TableRelatorio"))
                     ->property("MasterSource")
                     .value<QObject *>(),
                 FormCadastroAluno->findComponent(QStringLiteral("DSAlunos")));
        QVERIFY(TApplication::instance()->pendingReferences().empty());
    }

    void clockFillsDateAndTimeFromFirstTick()
    {
        WindowSet windows;
        windows.create();
        TStatusBar *bar = FormControle->statusBar1();
        // Panels 2 and 4 start empty because the clock writes them, the date in 2 and the time in
        // 4. The other texts stay as they are.
        const QStringList texts = {"Academia   Tivelmar", "Data", "", "Hora", "", ""};
        const QList<int> widths = {150, 40, 300, 40, 70, 50};
        QCOMPARE(bar->panelCount(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(bar->panelText(i), texts[i]);
            QCOMPARE(bar->panel(i)->width(), widths[i]);
            // The alignment value also carries the vertical part. The mask removes it, so that
            // only left and centre are compared.
            QCOMPARE(bar->panel(i)->alignment() & Qt::AlignHorizontal_Mask,
                     i == 5 ? Qt::AlignLeft : Qt::AlignHCenter);
        }
        FormControle->showMainWindow();
        // The time shows seconds, so a running clock changes its text about once a second, and
        // 2500 ms leaves room for a late tick. The check further down waits for a different text,
        // which shows that the clock goes on after its first tick.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->panelText(4).isEmpty(), 2500);
        QCOMPARE(bar->panelText(2), TFormControle::dateText(QDate::currentDate(), QLocale()));
        const QString first = bar->panelText(4);
        QTRY_VERIFY_WITH_TIMEOUT(bar->panelText(4) != first, 2500);
        QVERIFY(QTime::fromString(bar->panelText(4), QStringLiteral("HH:mm:ss")).isValid());

        // A change of the regional settings shows at the next tick.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QTRY_VERIFY_WITH_TIMEOUT(
            bar->panelText(2).startsWith(QLocale().dayName(QDate::currentDate().dayOfWeek())), 2500);
        QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    }

    void aNarrowControlPanelKeepsEveryPanelApartAndItsTextWhole()
    {
        // 1024 pixels at 200 % leave the control panel 512 points, fewer than its panels' widths.
        WindowSet windows;
        windows.create();
        FormControle->showNormal();
        // The panels' own widths add up to 150 + 40 + 300 + 40 + 70 + 50 = 650, so at 512 they
        // cannot all be kept and the bar has to share out the room.
        FormControle->resize(512, 300);
        QVERIFY(QTest::qWaitForWindowExposed(FormControle));
        TStatusBar *bar = FormControle->statusBar1();
        // Waits for the clock's first texts, since empty panels would need hardly any room and the
        // checks below would prove little.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->panelText(4).isEmpty(), 2500);
        QCOMPARE(bar->width(), 512);
        for (int i = 0; i < bar->panelCount(); ++i) {
            const QLabel *panel = bar->panel(i);
            QVERIFY2(bar->rect().contains(panel->geometry()), qPrintable(panel->objectName()));
            QVERIFY2(panel->width() >= panel->sizeHint().width(), qPrintable(panel->text()));
            // QRect::right() is the last column inside the rectangle. A panel covering 0 to 149
            // therefore passes next to one that starts at 150, while a shared column fails.
            if (i > 0)
                QVERIFY2(bar->panel(i - 1)->geometry().right() < panel->geometry().left(),
                         qPrintable(panel->objectName()));
        }
        // With the room back, each panel has its own width again.
        FormControle->resize(1083, 594);
        QTRY_COMPARE(bar->panel(2)->width(), 300);
    }

    void dateTextHasNinePieces_data()
    {
        // Day and month names follow the locale, but the joining "de" stays the same, as the
        // English row shows. The day has no leading zero, and the two spaces at the end belong to
        // the text.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("fifth, pt_BR") << QDate(2026, 1, 5) << "pt_BR"
                                      << "segunda-feira,  5  de janeiro de 2026  ";
        QTest::newRow("thirtieth, pt_BR") << QDate(2026, 12, 30) << "pt_BR"
                                          << "quarta-feira,  30  de dezembro de 2026  ";
        QTest::newRow("en_US") << QDate(2027, 3, 7) << "en_US"
                               << "Sunday,  7  de March de 2027  ";
    }
    void dateTextHasNinePieces()
    {
        QFETCH(QDate, date);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(TFormControle::dateText(date, QLocale(locale)), text);
    }

    void neutralLocaleGivesBrazilianPortuguese_data()
    {
        // Only the neutral locales are replaced. The Portugal row guards against a rule that looks
        // at the language alone: name() includes the territory, so pt_PT and pt_BR are told apart.
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("used");
        QTest::newRow("C") << QLocale::c() << "pt_BR";
        QTest::newRow("C.UTF-8 as the system reports it") << QLocale(QStringLiteral("C.UTF-8")) << "pt_BR";
        QTest::newRow("POSIX") << QLocale(QStringLiteral("POSIX")) << "pt_BR";
        QTest::newRow("a real locale is honoured") << QLocale(QStringLiteral("de_DE")) << "de_DE";
        QTest::newRow("Portugal stays Portugal") << QLocale(QStringLiteral("pt_PT")) << "pt_PT";
    }
    void neutralLocaleGivesBrazilianPortuguese()
    {
        QFETCH(QLocale, system);
        QFETCH(QString, used);
        QCOMPARE(regionalSettings(system).name(), used);
    }

    void statusBarAndNumberBoxesFollowTheNeutralLocaleStandIn()
    {
        // Set before the windows are made, so both the clock and the number boxes work with the
        // replaced locale from the start.
        QLocale::setDefault(regionalSettings(QLocale::c()));
        WindowSet windows;
        windows.create();
        FormControle->showMainWindow();
        TStatusBar *bar = FormControle->statusBar1();
        QTRY_VERIFY_WITH_TIMEOUT(!bar->panelText(2).isEmpty(), 2500);
        const QDate today = QDate::currentDate();
        const QString weekday = QLocale(QStringLiteral("pt_BR")).dayName(today.dayOfWeek());
        QVERIFY2(bar->panelText(2).startsWith(weekday + QStringLiteral(",  ")),
                 qPrintable(bar->panelText(2)));
        QVERIFY(bar->panelText(2).contains(QLocale(QStringLiteral("pt_BR")).monthName(today.month())));

        // The weight box takes a decimal comma and stores the number it means.
        QVERIFY(test::showActive(FormCadastroAluno));
        auto *weight = FormCadastroAluno->component<QLineEdit>(QStringLiteral("DBEditPesoAluno"));
        QTest::mouseClick(weight, Qt::LeftButton);
        QTest::keyClicks(weight, QStringLiteral("52,5"));
        // Leaving the box is what hands its text to the field. Until then the number exists only
        // as typed text, which the closing test further down makes use of.
        QTest::keyClick(weight, Qt::Key_Tab);
        QCOMPARE(weight->text(), QStringLiteral("52,5"));
        const TField *stored = FormCadastroAluno->component<TTable>(QStringLiteral("TableAlunos"))
                                   ->fieldByName(QStringLiteral("PesoAluno"));
        QCOMPARE(stored->value(), QVariant(52.5));
        FormCadastroAluno->close();
        QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    }

    void statusBarIsExposedAsAStatusBar()
    {
        WindowSet windows;
        windows.create();
        FormControle->showMainWindow();
        TStatusBar *bar = FormControle->statusBar1();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(accessible->role(), QAccessible::StatusBar);
        QStringList panels;
        // Only children with the static text role are taken, and only the first two are compared,
        // because the panels after them change with the clock.
        for (int i = 0; i < accessible->childCount(); ++i)
            if (accessible->child(i)->role() == QAccessible::StaticText)
                panels.append(accessible->child(i)->text(QAccessible::Name));
        QCOMPARE(panels.mid(0, 2), (QStringList{"Academia   Tivelmar", "Data"}));
    }

    void menuOpensEachRegistrationWindowModally()
    {
        WindowSet windows;
        windows.create();
        FormControle->showMainWindow();
        QMenuBar *bar = FormControle->menuBar();
        QCOMPARE(bar->actions().size(), 2);
        QCOMPARE(bar->actions()[0]->text(), QStringLiteral("&Cadastros"));
        QCOMPARE(bar->actions()[1]->text(), QStringLiteral("&Relatórios"));
        const QList<QAction *> entries = menuEntries(bar, 0);
        QCOMPARE(entries.size(), 6);
        QVERIFY(entries[2]->isSeparator());
        QCOMPARE(entries[3]->text(), QStringLiteral("&Presença"));
        QCOMPARE(entries[4]->text(), QStringLiteral("&Graduações"));
        QCOMPARE(menuEntries(bar, 1).size(), 4);
        QCOMPARE(menuEntries(bar, 1)[2]->text(), QStringLiteral("&Aptos para Exame"));
        QCOMPARE(menuEntries(bar, 1)[1]->text(), QStringLiteral("R&elatório de Presença"));
        // text() returns a copy, so removing the ampersand leaves the menu entry as it is. A
        // caption that is not found gives a null pointer, which the callers check.
        const auto named = [](const QList<QAction *> &menu, const QString &caption) -> QAction * {
            for (QAction *entry : menu)
                if (entry->text().remove(u'&') == caption)
                    return entry;
            return nullptr;
        };
        QAction *rollCall = named(entries, QStringLiteral("Chamada"));
        QVERIFY(rollCall);
        QCOMPARE(entries.last(), rollCall);
        QVERIFY(named(menuEntries(bar, 1), QStringLiteral("Alunos Ausentes")));

        const QList<QPair<QAction *, TForm *>> opens = {{entries[0], FormCadastroAluno},
                                                        {entries[1], FormCadastroInstrutor},
                                                        {entries[3], FormPresenca},
                                                        {entries[4], FormGraduacoes},
                                                        {rollCall, FormChamada}};
        for (const auto &[entry, window] : opens) {
            bool modal = false;
            // trigger() does not return while the window is open modally, so the state is
            // recorded, and the window closed, by a timer that fires inside it. If the window did
            // not open modally, modal stays false. The window is copied into the capture because a
            // structured binding could not be captured directly before C++20.
            QTimer::singleShot(100, window, [&, window = window] {
                modal = QApplication::activeModalWidget() == window && window->isVisible();
                window->close();
            });
            entry->trigger();
            QVERIFY2(modal, qPrintable(window->objectName()));
            QVERIFY(!window->isVisible());
            QVERIFY(FormControle->isVisible());
        }
    }

    // The program answers these two before it needs a screen, so they work over ssh or in a script.
    void helpAndVersionAnswerWithoutAScreen_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("help") << QStringLiteral("--help")
                              << QStringList{
                                     QStringLiteral("usage: tivelmar\n"),
                                     QStringLiteral("It takes no arguments and needs a graphical session."),
                                     QStringLiteral("  --help "), QStringLiteral("  --version "),
                                     QStringLiteral("tivelmar-db(1)")};
        // The version macro is joined to the text as a string literal, so the expected answer
        // follows the version being built.
        QTest::newRow("version") << QStringLiteral("--version")
                                 << QStringList{QStringLiteral("tivelmar " TIVELMAR_PROJECT_VERSION "\n")};
    }

    void helpAndVersionAnswerWithoutAScreen()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, lines);
        // Runs the built program as a separate process, without a screen in its environment. The
        // answer has to come on standard output with exit code 0, as a script would expect.
        test::verifyAnswer(
            test::runToEnd(QStringLiteral(TIVELMAR_PROGRAM), {option}, test::environmentWithoutScreen()), 0,
            test::Stream::Out, lines);
    }

    void closingWithTypedWorkAsksFirst_data()
    {
        // rowsAfter counts the students in the file after the answer, and error is the text of a
        // second box, empty when none should come. In the last row "1,2,3" cannot be read as a
        // number, so the answer Yes leads to a refused save and the program stays open.
        QTest::addColumn<QString>("weight"); // typed into the weight box and left there
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("error");
        QTest::newRow("yes saves") << QStringLiteral("52,5") << QStringLiteral("&Yes") << true << 1
                                   << QString();
        QTest::newRow("no drops") << QStringLiteral("52,5") << QStringLiteral("&No") << true << 0
                                  << QString();
        QTest::newRow("cancel stays")
            << QStringLiteral("52,5") << QStringLiteral("Cancel") << false << 0 << QString();
        QTest::newRow("a refused save stays")
            << QStringLiteral("1,2,3") << QStringLiteral("&Yes") << false << 0
            << QStringLiteral("'1,2,3' is not a valid floating point value for field 'PesoAluno'");
    }
    void closingWithTypedWorkAsksFirst()
    {
        QFETCH(QString, weight);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(int, rowsAfter);
        QFETCH(QString, error);
        freshDatabase();
        WindowSet windows;
        windows.create();
        FormControle->showMainWindow();
        // Novo, a code, a name and a weight typed, and the window closed by its title bar, so the
        // weight is still only in its box.
        QVERIFY(test::showActive(FormCadastroAluno));
        QTest::mouseClick(FormCadastroAluno->component<QWidget>(QStringLiteral("BitBtn4")), Qt::LeftButton);
        auto *code = FormCadastroAluno->component<QLineEdit>(QStringLiteral("DBEditCodigoAluno"));
        QTest::keyClicks(code, QStringLiteral("9"));
        QTest::keyClick(code, Qt::Key_Tab);
        // The Tab before this left the focus on the next box, which takes the name. The check of
        // the stored name at the end would fail if the order of the boxes changed.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nova Aluna"));
        auto *weightBox = FormCadastroAluno->component<QLineEdit>(QStringLiteral("DBEditPesoAluno"));
        QTest::mouseClick(weightBox, Qt::LeftButton);
        QTest::keyClicks(weightBox, weight);
        FormCadastroAluno->close();
        TTable *students = FormCadastroAluno->component<TTable>(QStringLiteral("TableAlunos"));
        // Closing this window neither saves nor drops the record. The insert is still pending, and
        // it is the closing of the main window that has to deal with it.
        QCOMPARE(students->state(), TTable::State::Insert);

        BoxAnswerer boxes(answer);
        // The program ends with 0 when it closes; a close that stays leaves the loop with 7.
        QTimer::singleShot(0, FormControle, [] {
            // Runs from a timer so that the event loop has already started, as an exit() called
            // before exec() would have no effect. Without the exit code 7, a close that is refused
            // would leave the loop running for good.
            if (!FormControle->close())
                QCoreApplication::exit(7);
        });
        QCOMPARE(QApplication::exec(), closes ? 0 : 7);
        QVERIFY(boxes.answered());
        QCOMPARE(boxes.box().title, QStringLiteral("Confirm"));
        QCOMPARE(boxes.box().text, QStringLiteral("Há alterações não salvas. Deseja salvá-las?"));
        QStringList buttons = boxes.box().buttons;
        // Sorted because the order in which the buttons are listed is not what this test is about.
        // Only the set of three matters.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&No", "&Yes", "Cancel"}));
        QCOMPARE(boxes.box().icon, QMessageBox::Question);
        QCOMPARE(boxes.boxes().size(), error.isEmpty() ? 1 : 2);
        if (!error.isEmpty())
            QCOMPARE(boxes.boxes().at(1).text, error);
        const QString file = QDir(m_folder).filePath(QStringLiteral("Alunos.DB"));
        // Counts what is really in the file, through a connection of its own, so rows still
        // pending in the program's table are not mistaken for saved ones.
        tivelmar::test::SideConnection count(file, SqliteConnection::Mode::ReadOnly);
        const QList<QVariantMap> stored =
            count.rows(QStringLiteral("SELECT NomeAluno, PesoAluno FROM Alunos"));
        const int rows = int(stored.size());
        // With no rows this loop checks nothing. It is the comparison of the count below that
        // tells a lost record from one that was rightly not stored.
        for (const QVariantMap &row : stored) {
            QCOMPARE(row.value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Nova Aluna"));
            QCOMPARE(row.value(QStringLiteral("PesoAluno")).toDouble(), 52.5);
        }
        QCOMPARE(rows, rowsAfter);
        QCOMPARE(FormControle->isVisible(), !closes);
        // Staying open keeps the typed work pending, as it was.
        if (!closes) {
            QCOMPARE(students->state(), TTable::State::Insert);
            QCOMPARE(weightBox->text(), weight);
            QCOMPARE(students->fieldByName(QStringLiteral("NomeAluno"))->value().toString(),
                     QStringLiteral("Nova Aluna"));
        } else {
            QCOMPARE(students->state(), TTable::State::Browse);
        }
    }

    void closingWithoutTypedWorkAsksNothing()
    {
        freshDatabase();
        WindowSet windows;
        windows.create();
        FormControle->showMainWindow();
        // Novo without typing, and an instructor in edit without a change: nothing to lose.
        FormCadastroAluno->component<TTable>(QStringLiteral("TableAlunos"))->insert();
        TTable *instructors = FormCadastroInstrutor->component<TTable>(QStringLiteral("TableInstrutor"));
        // A stored record is made first, because the case wanted is an edit begun on an existing
        // row with nothing changed in it. The table is then left in edit state on purpose.
        instructors->insert();
        instructors->fieldByName(QStringLiteral("NomeInstrutor"))->setValue(QStringLiteral("Sensei"));
        instructors->post();
        instructors->edit();
        // No box is expected, but one that came up would block the loop. The answerer closes it,
        // so a fault ends in a failed check that shows the text of the box.
        BoxAnswerer boxes;
        QTimer::singleShot(0, FormControle, [] { FormControle->close(); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));
    }

    void closingControlPanelEndsProgramWithZero()
    {
        WindowSet windows;
        windows.create();
        FormControle->showMainWindow();
        QTimer::singleShot(50, FormControle, [] { FormControle->close(); });
        QCOMPARE(QApplication::exec(), 0);
    }

    // Nothing was ever made under the data root: the start offers a new database there.
    void aFirstStartOffersToMakeTheDatabase_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << "&Yes";
        QTest::newRow("no") << "&No";
    }
    void aFirstStartOffersToMakeTheDatabase()
    {
        QFETCH(QString, answer);
        const bool yes = answer == u"&Yes";
        // A path below the temporary folder that was never made. The database from init() lies
        // directly in the temporary folder and plays no part here.
        const QString root = m_root->filePath(QStringLiteral("nunca"));
        qputenv("TIVELMAR_ROOT", root.toLocal8Bit());
        // The program's start may set the default locale, so it is put back on every way out,
        // including the early return after a declined offer.
        const auto back = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); });
        BoxAnswerer boxes(answer);
        bool panelShown = false;
        QTimer closer;
        // runProgram() returns only when the program ends, so a timer closes the main window from
        // inside. It waits until no modal window is in front, as otherwise it could act while a
        // question is still open. After the answer No the panel never shows and panelShown stays
        // false.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (FormControle && FormControle->isVisible() && !QApplication::activeModalWidget()) {
                panelShown = true;
                FormControle->close();
            }
        });
        closer.start(10);
        QCOMPARE(runProgram(*TApplication::instance()), yes ? 0 : 1);
        QVERIFY(boxes.answered());
        QCOMPARE(boxes.box().title, QStringLiteral("Confirm"));
        QCOMPARE(boxes.box().text,
                 QStringLiteral("Nenhum banco de dados foi encontrado em %1/D/Dirizazuvize/BancodeDados. "
                                "Criar um banco de dados novo?")
                     .arg(root));
        QCOMPARE(boxes.box().buttons, (QStringList{"&Yes", "&No"}));
        QCOMPARE(boxes.boxes().size(), 1); // no error box after either answer
        QCOMPARE(panelShown, yes);
        if (!yes) {
            // Not even the root may exist after a No. An empty folder left behind would make the
            // next start look like one whose root exists but whose data is missing.
            QVERIFY2(!QFileInfo::exists(root), "a declined offer made something");
            return;
        }
        const QString folder = root + QStringLiteral("/D/Dirizazuvize/BancodeDados");
        for (const char *file : {"Alunos.DB", "Instrutores.DB", "Presenca.DB"})
            QVERIFY2(QFileInfo::exists(folder + u'/' + QLatin1StringView(file)), file);
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/D/Dirizazuvize/Fontes/RelatorioAlunos.rav")));
        // The mask keeps only the read bits of the group and of others, and the result must be
        // empty: the student data is readable by its owner alone.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions{});
    }

    // A root that exists is somebody's: a start that misses its folder asks nothing and makes nothing.
    void aRootWithoutItsFolderIsNotOfferedANewDatabase_data()
    {
        QTest::addColumn<bool>("unmountedShare");
        QTest::newRow("root without its folder") << false;
        QTest::newRow("root a link to a share not mounted") << true;
    }
    void aRootWithoutItsFolderIsNotOfferedANewDatabase()
    {
        QFETCH(bool, unmountedShare);
        QString root = m_root->path();
        QVERIFY(QDir(root + QStringLiteral("/D")).removeRecursively());
        if (unmountedShare) {
            root = m_root->filePath(QStringLiteral("compartilhada"));
            // The target of the link does not exist, so QFileInfo::exists() says no for the link
            // too. A start that looked only at that would take the unmounted share for a first
            // start and offer a new database.
            QVERIFY(QFile::link(m_root->filePath(QStringLiteral("montagem")), root));
            qputenv("TIVELMAR_ROOT", root.toLocal8Bit());
        }
        const auto back = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); });
        BoxAnswerer boxes;
        QCOMPARE(runProgram(*TApplication::instance()), 1);
        // One box, and it is the error. An offer to make a database would have come up as an extra
        // box or with another title.
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.box().title, QStringLiteral("Application Error"));
        QVERIFY2(boxes.box().text.endsWith(QStringLiteral("tivelmar-db check.\n")),
                 qPrintable(boxes.box().text));
        // Both places are checked, because something made through the link would appear at its
        // target, under the name "montagem", and not beside the link.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/D")));
        QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("montagem"))));
    }
};

// Supplies main() for this test class. The .moc file included after it is needed because a class
// with Q_OBJECT is declared here in a source file and not in a header.
TIVELMAR_TEST_MAIN(TestApp)
#include "tst_app.moc"
