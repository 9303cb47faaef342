/*
 * Drives the promotions, students and belts windows with real mouse clicks and key presses, then
 * reads the database directly to check that a student's stored belt agrees with the newest
 * promotion in the history. A windowed test first calls startOn, which builds a scratch database
 * for one engine, fills it and only then makes the windows; cleanup takes these down in the
 * opposite order. The helpers press and promote do the desk's work and hand back the text of any
 * box that appeared. Other desks are played by a helper program, by a raw SQLite connection or by
 * a server transaction held open, so that saves can be made to collide or be killed midway.
 */
#include "app/startup.h"
#include "boxanswerer.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "enginetestdatabase.h"
#include "forms/recordbar.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitfaixas.h"
#include "forms/unitgraduacoes.h"
#include "otherprogram.h"
#include "storage/databasefolder.h"
#include "storage/storagetable.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "windowdriving.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::EngineTestDatabase;

namespace {

// Gives the current date as the date box displays it, day first, so it can be compared with the
// box's text. Stored dates and the helper program's arguments use the year-first form instead.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Every data row runs on its own database and its own set of windows, so no row depends on what
// another wrote. The window pointers such as FormGraduacoes are not members: the tests use them
// only after makeWindows has filled m_windows and before the set is reset.
class TestGraduacoes : public QObject {
    Q_OBJECT

    std::unique_ptr<EngineTestDatabase> m_db;
    // Declared after m_db so that it is destroyed before it: the windows must go while their
    // database still exists. The cleanup slot keeps the same order.
    std::unique_ptr<WindowSet> m_windows;

    // Returns false when the engine cannot be used here, before any row or window is made. m_db
    // stays set in that case, because the caller reads the reason for its skip message from it.
    bool startOn(const QString &engine)
    {
        m_db = std::make_unique<EngineTestDatabase>(engine);
        if (!m_db->isAvailable())
            return false;
        // Ana becomes record 1 with code 7 and Bruno record 2 with code 8, so a mix-up of record
        // number and student code would show. Neither gets a FaixaAluno, so both start without a
        // belt.
        m_db->addRow(QStringLiteral("Alunos"), {{"CodigoAluno", 7.0},
                                                {"NomeAluno", QStringLiteral("Ana Souza")},
                                                {"DataInicioAluno", QStringLiteral("2025-02-03")}});
        m_db->addRow(QStringLiteral("Alunos"),
                     {{"CodigoAluno", 8.0}, {"NomeAluno", QStringLiteral("Bruno Lima")}});
        // The only instructor, which is why typing "Sen" in promote is enough to select this name.
        m_db->addRow(QStringLiteral("Instrutores"), {{"NomeInstrutor", QStringLiteral("Sensei Kato")}});
        // The windows come last, so that they are made on the rows added above. A test that adds
        // promotions afterwards resets the windows and makes them again.
        test::makeWindows(m_windows);
        return true;
    }
    // A failed QVERIFY returns from this helper only; the calling test goes on with its next line.
    void open(TForm *window) { QVERIFY(test::showActive(window)); }
    // Finds a control by its component name, taken as a TDBEdit unless the caller names another
    // type. Callers use the result without a null check, so the name and the type must match the
    // form.
    template <class T = TDBEdit> T *box(TForm *window, const char *name) const
    {
        return window->component<T>(QString::fromLatin1(name));
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Clicks a button, lets any message box be answered with the given button caption and returns
    // what the box showed. It comes back only after the box is gone and the window has the focus
    // again, so the caller can type straight away.
    test::SeenBox press(TForm *window, const char *button, const QString &answer = QStringLiteral("OK"))
    {
        // Must exist before the click: a modal box runs its own event loop, so the click may not
        // return until somebody has answered it.
        BoxAnswerer answerer(answer);
        QTest::mouseClick(window->component<TBitBtn>(QString::fromLatin1(button)), Qt::LeftButton);
        // The wait has a time limit. qFail records the failure but does not leave the function, so
        // the rest still runs and a box is still returned.
        if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }))
            QTest::qFail("a box is still open after the click", __FILE__, __LINE__);
        // Closing a box may leave no window active, and then focusWidget() is null and the next
        // key presses have no target. A window that its own button has closed is left alone.
        if (window->isVisible() && !window->isActiveWindow()) {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window))
                QTest::qFail("the window did not become active again", __FILE__, __LINE__);
        }
        return answerer.box();
    }
    /// Types a promotion as the desk does: Novo, the student's name in the lookup, then Tab from box
    /// to box, and Salvar.
    void promote(const QString &student, const QString &belt, const QString &date)
    {
        // Novo opens the new record and puts the focus on the student lookup. The check after it
        // matters because everything below types into whatever has the focus, so a wrong start
        // would put each value in the wrong box.
        press(FormGraduacoes, "BitBtn4");
        QCOMPARE(focused(), box<TDBLookupComboBox>(FormGraduacoes, "DBLookupComboBoxAluno"));
        QTest::keyClicks(focused(), student);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), belt);
        QTest::keyClick(focused(), Qt::Key_Tab);
        // Novo has already filled in today's date, so the old text is selected first and the typed
        // date replaces it instead of being added to it.
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), date);
        QTest::keyClick(focused(), Qt::Key_Tab);
        // The start of "Sensei Kato" is enough, since the lookup completes it; the first test
        // checks that the full name is what gets stored.
        QTest::keyClicks(focused(), QStringLiteral("Sen"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), QStringLiteral("Exame"));
        // Saving must answer with the saved message. As in open, a failed comparison here ends
        // only this helper, not the test that called it.
        QCOMPARE(press(FormGraduacoes, "BitBtnSalvar").text, RecordBar::savedMessage);
    }
    // Reads record 1 of the students from the database rather than from a window, so it proves
    // what was written. Record 1 is Ana in every test here. A belt that is null comes back as an
    // empty string.
    QString storedBelt()
    {
        return m_db->value(QStringLiteral("Alunos"), 1, QStringLiteral("FaixaAluno")).toString();
    }
    /// The belt the student window shows for Ana, opened afresh.
    QString shownBelt()
    {
        // The promotions window is closed first and opened again at the end, so the caller finds
        // it as it was. Opening the student window afresh makes it show the stored belt and not
        // one left from an earlier look.
        FormGraduacoes->close();
        open(FormCadastroAluno);
        const QString shown = box(FormCadastroAluno, "DBEdit3")->text();
        FormCadastroAluno->close();
        open(FormGraduacoes);
        return shown;
    }

    /// Opens the belts window on Amarela and types its new name, "Amarela 9º kyu", over the old.
    void renameAmarelaInTheBeltsWindow()
    {
        // Leaves the new name typed but not saved: the caller presses BitBtnSalvar itself, because
        // one test expects the save to succeed and another expects it to be refused.
        open(FormFaixas);
        TTable *belts = FormFaixas->recordTable();
        // Walks from the first record until the belt is found. There is no check for the end of
        // the table, so Amarela must be among the belts.
        belts->first();
        while (belts->fieldByName(QStringLiteral("Faixa"))->displayText() != u"Amarela")
            belts->next();
        TDBEdit *name = box(FormFaixas, "DBEditFaixa");
        // No edit button is pressed first; typing into the box is what starts the change. Ctrl+A
        // selects the old name so that the new one replaces it.
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QStringLiteral("Amarela 9º kyu"));
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    void cleanup()
    {
        // Runs after every data row, also after a skip or a failure. The windows go first because
        // they use the database, then the database, and last the session, so that the next row
        // opens its tables anew.
        m_windows.reset();
        m_db.reset();
        EngineSession::reset();
    }

    // Adds the rows that the test fetches as "engine", so the same steps run against each database
    // engine.
    void theNewestPromotionIsTheStudentsBelt_data() { EngineTestDatabase::addEngineRows(); }
    // Shows that the belt goes by the promotion's date and not by the order of entry. Amarela of
    // 10/01/2026 and Vermelha of 10/07/2026 come in order, then Branca of 05/03/2025 is entered
    // last and changes nothing. With Vermelha deleted, the newest left is Amarela, although Branca
    // was saved after it.
    void theNewestPromotionIsTheStudentsBelt()
    {
        QFETCH(QString, engine);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        open(FormGraduacoes);
        promote(QStringLiteral("Ana"), QStringLiteral("Amarela"), QStringLiteral("10/01/2026"));
        // Only the name was typed; the code 7 in this box shows that the lookup filled in the
        // student's code as well.
        QCOMPARE(box(FormGraduacoes, "DBEditCodigoAluno")->text(), QStringLiteral("7"));
        QCOMPARE(storedBelt(), QStringLiteral("Amarela"));
        promote(QStringLiteral("Ana"), QStringLiteral("Vermelha"), QStringLiteral("10/07/2026"));
        QCOMPARE(storedBelt(), QStringLiteral("Vermelha"));
        QCOMPARE(shownBelt(), QStringLiteral("Vermelha"));
        // Each promotion keeps the student's code and name, the instructor and the note.
        const QList<QVariantMap> promotions = m_db->rows(QStringLiteral("Graduacoes"));
        QCOMPARE(promotions.size(), 2);
        QCOMPARE(promotions.at(1).value("CodigoAluno").toDouble(), 7.0);
        QCOMPARE(promotions.at(1).value("NomeAluno").toString(), QStringLiteral("Ana Souza"));
        QCOMPARE(promotions.at(1).value("NomeInstrutor").toString(), QStringLiteral("Sensei Kato"));
        QCOMPARE(promotions.at(1).value("Observacao").toString(), QStringLiteral("Exame"));

        // An older promotion entered late leaves the belt alone.
        promote(QStringLiteral("Ana"), QStringLiteral("Branca"), QStringLiteral("05/03/2025"));
        QCOMPARE(storedBelt(), QStringLiteral("Vermelha"));

        // Deleting the newest brings the one before it back.
        TTable *promotionsTable = FormGraduacoes->recordTable();
        // Deletion works on the current record, so the table is moved to Vermelha first. The loop
        // relies on that promotion being there.
        promotionsTable->first();
        while (promotionsTable->fieldByName(QStringLiteral("Faixa"))->displayText() != u"Vermelha")
            promotionsTable->next();
        // The delete question must name the record it is about, here code 7 and Ana Souza, so that
        // the desk sees whose promotion goes. "&Yes" is the button's caption with its shortcut
        // mark.
        QCOMPARE(press(FormGraduacoes, "BitBtn6", QStringLiteral("&Yes")).text,
                 RecordBar::deleteQuestion + QStringLiteral("\nCódigo 7: Ana Souza"));
        QCOMPARE(storedBelt(), QStringLiteral("Amarela"));
        QCOMPARE(shownBelt(), QStringLiteral("Amarela"));
        // Three promotions were saved and one deleted, which leaves two.
        QCOMPARE(m_db->rowCount(QStringLiteral("Graduacoes")), 2);
        // The other student was never touched.
        QVERIFY(m_db->value(QStringLiteral("Alunos"), 2, QStringLiteral("FaixaAluno")).isNull());
    }

    void aPromotionMovedToAnotherStudentLeavesTheFirstOnesHistory_data()
    {
        EngineTestDatabase::addEngineRows();
    }
    // Changing the student of a promotion affects two belts. Ana loses her newest promotion and
    // falls back to Amarela, while Bruno, who had none, gets Vermelha; updating only the new
    // student would leave Ana with a belt her history no longer holds.
    void aPromotionMovedToAnotherStudentLeavesTheFirstOnesHistory()
    {
        QFETCH(QString, engine);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        open(FormGraduacoes);
        promote(QStringLiteral("Ana"), QStringLiteral("Amarela"), QStringLiteral("10/01/2026"));
        promote(QStringLiteral("Ana"), QStringLiteral("Vermelha"), QStringLiteral("10/07/2026"));
        // The second was Bruno's: the desk changes its student.
        press(FormGraduacoes, "BitBtn5");
        QCOMPARE(focused(), box<TDBLookupComboBox>(FormGraduacoes, "DBLookupComboBoxAluno"));
        QTest::keyClicks(focused(), QStringLiteral("Bru"));
        // Saved with no Tab after the typed "Bru", so the save itself has to take over what is
        // still pending in the lookup.
        QCOMPARE(press(FormGraduacoes, "BitBtnSalvar").text, RecordBar::savedMessage);
        QCOMPARE(storedBelt(), QStringLiteral("Amarela"));
        QCOMPARE(m_db->value(QStringLiteral("Alunos"), 2, QStringLiteral("FaixaAluno")).toString(),
                 QStringLiteral("Vermelha"));
        // The promotion keeps its own copy of the name beside the code, and that copy must follow
        // the new student too.
        QCOMPARE(m_db->rows(QStringLiteral("Graduacoes")).at(1).value("NomeAluno").toString(),
                 QStringLiteral("Bruno Lima"));
    }

    // The database tool puts a deleted promotion back; one that is the newest again is the belt again.
    void aPromotionPutBackByTheToolCountsAgain_data()
    {
        // Two cases for each engine. Deleting the newest, Vermelha, drops the belt to Amarela
        // until it is put back. Deleting the older Amarela leaves the belt at Vermelha, and
        // putting it back must not displace the newer one.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("beltWhileDeleted");
        for (const char *engine : {"sqlite", "postgresql"}) {
            QTest::addRow("%s, the newest", engine) << engine << "Vermelha"
                                                    << "Amarela";
            QTest::addRow("%s, an older one", engine) << engine << "Amarela"
                                                      << "Vermelha";
        }
    }
    void aPromotionPutBackByTheToolCountsAgain()
    {
        QFETCH(QString, engine);
        QFETCH(QString, deleted);
        QFETCH(QString, beltWhileDeleted);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        // The promotions below are added straight to the table instead of through the window, so
        // the matching belt is written by hand. There is no WHERE, so Bruno's row gets it as well,
        // which nothing here looks at.
        m_db->exec(QStringLiteral("Alunos"),
                   QStringLiteral("UPDATE \"Alunos\" SET \"FaixaAluno\" = 'Vermelha'"));
        // Remembers the record key of each promotion under its belt name, because the tool is told
        // which record to restore by that key.
        QMap<QString, qint64> keys;
        for (const auto &[belt, date] :
             {std::pair{"Amarela", "2026-01-10"}, std::pair{"Vermelha", "2026-07-10"}})
            keys.insert(
                QString::fromLatin1(belt),
                m_db->addRow(QStringLiteral("Graduacoes"), {{"CodigoAluno", 7.0},
                                                            {"NomeAluno", QStringLiteral("Ana Souza")},
                                                            {"Faixa", QString::fromLatin1(belt)},
                                                            {"DataGraduacao", QString::fromLatin1(date)}}));
        m_windows.reset(); // made again on the promotions just added
        test::makeWindows(m_windows);
        open(FormGraduacoes);
        TTable *promotions = FormGraduacoes->recordTable();
        promotions->first();
        while (promotions->fieldByName(QStringLiteral("Faixa"))->displayText() != deleted)
            promotions->next();
        press(FormGraduacoes, "BitBtn6", QStringLiteral("&Yes"));
        QCOMPARE(storedBelt(), beltWhileDeleted);

        // The tool runs as a process of its own, so the belt must come right without any help from
        // the open windows. The test database's environment is what points it at the scratch data.
        QProcess tool;
        tool.setProcessEnvironment(m_db->environment());
        tool.start(
            QStringLiteral(TIVELMAR_DB_TOOL),
            {QStringLiteral("undelete"), QStringLiteral("Graduacoes"), QString::number(keys.value(deleted))});
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QCOMPARE(m_db->rowCount(QStringLiteral("Graduacoes")), 2);
        // The same in both cases: once both promotions are back, the newest is Vermelha, whichever
        // of the two had been deleted.
        QCOMPARE(storedBelt(), QStringLiteral("Vermelha"));
    }

    // Another desk promotes a student while this one edits the student: the belt is not undone by
    // this desk's save, which is refused as a change made meanwhile.
    void aStudentEditedMeanwhileKeepsTheBeltAnotherDeskSaved_data() { EngineTestDatabase::addEngineRows(); }
    void aStudentEditedMeanwhileKeepsTheBeltAnotherDeskSaved()
    {
        QFETCH(QString, engine);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        open(FormCadastroAluno);
        // The record is now being edited and stays so while the other desk saves below, which
        // makes this window's copy of the student out of date.
        press(FormCadastroAluno, "BitBtn5");
        TDBEdit *nameBox = box(FormCadastroAluno, "DBEditNomeAluno");
        QTest::mouseClick(nameBox, Qt::LeftButton);
        // End puts the cursor after the present name, so the edit would make it "Ana Souza Lima".
        // The check for "Ana Souza" further down shows that nothing of the refused save was
        // written.
        QTest::keyClick(nameBox, Qt::Key_End);
        QTest::keyClicks(nameBox, QStringLiteral(" Lima"));
        // Plays the other desk: the helper gets the database root, a step number, then the command
        // with its belt and its date. A step of 0 lets it run to its end, as opposed to the
        // numbers from 1 that the kill test passes.
        test::OtherProgram desk(QStringLiteral(TIVELMAR_PROMOTION_HELPER),
                                {m_db->root(), QStringLiteral("0"), QStringLiteral("promote"),
                                 QStringLiteral("Vermelha"), QStringLiteral("2026-07-10")},
                                m_db->environment());
        QVERIFY(desk.waitForEnd(20000));
        QVERIFY2(desk.line() == u"done", qPrintable(desk.errors()));
        const test::SeenBox refused = press(FormCadastroAluno, "BitBtnSalvar");
        QVERIFY2(refused.text.contains(QStringLiteral("foi alterado por outro usuário ou programa")),
                 qPrintable(refused.text));
        QCOMPARE(storedBelt(), QStringLiteral("Vermelha"));
        QCOMPARE(m_db->value(QStringLiteral("Alunos"), 1, QStringLiteral("NomeAluno")).toString(),
                 QStringLiteral("Ana Souza"));
        // After the refusal the window shows the record as the other desk left it, so a further
        // edit starts from the new belt.
        QCOMPARE(box(FormCadastroAluno, "DBEdit3")->text(), QStringLiteral("Vermelha"));
    }

    // A promotion saved at another desk writes the student's belt: a student window here browsing
    // the student shows the new belt, as it shows any other save of that desk.
    void anotherDesksPromotionShowsInTheStudentWindow_data() { EngineTestDatabase::addEngineRows(); }
    void anotherDesksPromotionShowsInTheStudentWindow()
    {
        QFETCH(QString, engine);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        open(FormCadastroAluno);
        QCOMPARE(box(FormCadastroAluno, "DBEditNomeAluno")->text(), QStringLiteral("Ana Souza"));
        // Ana has no belt at first, so the value found later can only come from the other desk.
        QCOMPARE(box(FormCadastroAluno, "DBEdit3")->text(), QString());
        test::OtherProgram desk(QStringLiteral(TIVELMAR_PROMOTION_HELPER),
                                {m_db->root(), QStringLiteral("0"), QStringLiteral("promote"),
                                 QStringLiteral("Vermelha"), QStringLiteral("2026-07-10")},
                                m_db->environment());
        QVERIFY(desk.waitForEnd(20000));
        QVERIFY2(desk.line() == u"done", qPrintable(desk.errors()));
        // Tried repeatedly for a while, because no key or button is used here: the window has to
        // notice the change by itself some time after the helper has ended.
        QTRY_COMPARE(box(FormCadastroAluno, "DBEdit3")->text(), QStringLiteral("Vermelha"));
        // Taking in the new belt must not put the record into editing.
        QCOMPARE(FormCadastroAluno->recordTable()->state(), TTable::State::Browse);
    }

    // Two desks promote one student at once on the server: whichever save ends last, the student's
    // belt is that of the newest promotion. The other desk's save is held open here until this
    // desk's waits for it.
    void twoDesksPromotingOneStudentAtOnceLeaveTheNewestBelt_data()
    {
        // In the first case the held save has Roxa of 2026-09-01 against Verde of 2026-07-10, so
        // Roxa must stay although Verde's save ends last. In the second the held Amarela is of
        // 2025-03-05, so Verde must win. Simply letting the last writer set the belt would fail
        // the first case.
        QTest::addColumn<QString>("otherBelt");
        QTest::addColumn<QString>("otherDay");
        QTest::addColumn<QString>("belt");
        QTest::addColumn<QString>("day");
        QTest::addRow("the other desk's is newer") << "Roxa"
                                                   << "2026-09-01"
                                                   << "Verde"
                                                   << "2026-07-10";
        QTest::addRow("this desk's is newer") << "Amarela"
                                              << "2025-03-05"
                                              << "Verde"
                                              << "2026-07-10";
    }
    void twoDesksPromotingOneStudentAtOnceLeaveTheNewestBelt()
    {
        QFETCH(QString, otherBelt);
        QFETCH(QString, otherDay);
        QFETCH(QString, belt);
        QFETCH(QString, day);
        if (!startOn(QStringLiteral("postgresql")))
            QSKIP(qPrintable(m_db->unavailableReason()));
        // All the statements below go through this one connection, since the transaction and its
        // locks belong to it.
        test::PgTestServer &other = *m_db->server();
        QVERIFY(other.exec(QStringLiteral("BEGIN")));
        // The lock's key joins the table's oid in the upper half with a hash in the lower half.
        // Taking the oid modulo 2147483648 keeps the product within a signed bigint. Being a
        // transaction lock, it is held until the COMMIT below and needs no unlock.
        QVERIFY2(
            other.exec(QStringLiteral("SELECT pg_advisory_xact_lock((to_regclass('\"Graduacoes\"')::oid::"
                                      "bigint % 2147483648) * 4294967296 + hashtext('promotions'))")),
            qPrintable(other.lastError()));
        // The day is passed as text, hence the cast to date. Until the COMMIT no other connection
        // can see this promotion.
        QVERIFY2(
            other.exec(QStringLiteral("INSERT INTO \"Graduacoes\" (\"CodigoAluno\", \"NomeAluno\", "
                                      "\"Faixa\", \"DataGraduacao\") VALUES (7, 'Ana Souza', ?, ?::date)"),
                       {otherBelt, otherDay}),
            qPrintable(other.lastError()));
        // The belt goes into the same transaction as the promotion, as in a real save, and this
        // also locks Ana's record against the other program.
        QVERIFY2(
            other.exec(QStringLiteral("UPDATE \"Alunos\" SET \"FaixaAluno\" = ? WHERE \"CodigoAluno\" = 7"),
                       {otherBelt}),
            qPrintable(other.lastError()));
        // Started only now that the locks are held, so it is certain to run into them.
        test::OtherProgram desk(QStringLiteral(TIVELMAR_PROMOTION_HELPER),
                                {m_db->root(), QStringLiteral("0"), QStringLiteral("promote"), belt, day},
                                m_db->environment());
        // This desk's save waits for the other's (on its turn or on the student's record).
        // (pg_locks and the lock manager, not pg_stat_activity, which a transaction sees as it was
        // at its first look.)
        const auto waiting = [&] {
            // Counts lock requests not yet granted that this very connection blocks. One such
            // request means that the helper has reached the contested point and is waiting there.
            return other
                       .scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND "
                                              "pg_backend_pid() = ANY (pg_blocking_pids(pid))"))
                       .toInt() == 1;
        };
        // Without this wait the COMMIT could come before the helper had got as far as its save,
        // and the two would not overlap at all. If it never waits, its error output tells why.
        QVERIFY2(QTest::qWaitFor(waiting, 20000), qPrintable(desk.errors()));
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        QVERIFY(desk.waitForEnd(20000));
        QVERIFY2(desk.line() == u"done", qPrintable(desk.errors()));
        QCOMPARE(m_db->rowCount(QStringLiteral("Graduacoes")), 2);
        // Dates written year first compare as text in date order, so "2026-09-01" > "2026-07-10"
        // picks the other desk's belt.
        QCOMPARE(storedBelt(), otherDay > day ? otherBelt : belt);
    }

    // A student file another tool put in WAL mode cannot commit with the promotions as one: the
    // save is refused and nothing of it is written.
    void aStudentFileInWalModeRefusesTheSave()
    {
        // Set up without startOn because no windows are needed: the helper program makes the save.
        m_db = std::make_unique<EngineTestDatabase>(QStringLiteral("sqlite"));
        m_db->addRow(QStringLiteral("Alunos"),
                     {{"CodigoAluno", 7.0}, {"NomeAluno", QStringLiteral("Ana Souza")}});
        // WAL mode is recorded in the database file itself, so the helper finds it when it opens
        // the file later.
        m_db->exec(QStringLiteral("Alunos"), QStringLiteral("PRAGMA journal_mode = WAL"));
        test::OtherProgram desk(QStringLiteral(TIVELMAR_PROMOTION_HELPER),
                                {m_db->root(), QStringLiteral("0"), QStringLiteral("promote"),
                                 QStringLiteral("Vermelha"), QStringLiteral("2026-07-10")},
                                m_db->environment());
        QVERIFY(desk.waitForEnd(20000));
        QCOMPARE(desk.exitCode(), 1);
        const QString said = desk.errors();
        QVERIFY2(said.contains(QStringLiteral("in WAL mode")), qPrintable(said));
        // The promotions' file was not in WAL mode and could have taken the row alone; that it
        // holds none shows the refusal covers both files.
        QCOMPARE(m_db->rowCount(QStringLiteral("Graduacoes")), 0);
    }

    // Killed at each write, sync or delete of the table files in turn while it saves (or deletes)
    // the newest promotion: after every kill the student's belt and the history agree, as they
    // were before or as they are after.
    void aKillMidwayLeavesTheBeltAndTheHistoryTogether_data()
    {
        QTest::addColumn<QStringList>("preparation"); // run to its end first
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("promotionsBefore");
        // The last column counts the promotions just before the command that gets killed, not
        // those first added. In the third case two are added and the preparation deletes one, so
        // the count is 1, and "2" is the key of the deleted second promotion.
        QTest::newRow("the newest saved")
            << QStringList() << QStringList{"promote", "Vermelha", "2026-07-10"} << 1;
        QTest::newRow("the newest deleted") << QStringList() << QStringList{"delete", "Vermelha"} << 2;
        QTest::newRow("the newest put back")
            << QStringList{"delete", "Vermelha"} << QStringList{"undelete", "2"} << 1;
    }
    void aKillMidwayLeavesTheBeltAndTheHistoryTogether()
    {
        QFETCH(QStringList, preparation);
        QFETCH(QStringList, command);
        QFETCH(int, promotionsBefore);
        // Promotions to add at first, one more if the preparation deletes one. Saved: 1 added, 1
        // before, 2 after. Deleted: 2 added, 2 before, 1 after. Put back: 1 + 1 = 2 added, 1
        // before, 2 after.
        const int fixture = promotionsBefore + (preparation.isEmpty() ? 0 : 1);
        const QString first = QStringLiteral("Amarela");
        const QString second = QStringLiteral("Vermelha");
        const QString beltBefore = promotionsBefore == 1 ? first : second;
        const QString beltAfter = promotionsBefore == 1 ? second : first;
        // The count moves between 1 and 2, so 3 less the one gives the other, just as the belts
        // swap between Amarela and Vermelha.
        const int promotionsAfter = 3 - promotionsBefore;
        QSet<QString> seen;
        int kills = 0;
        int bothJournals = 0;
        // Each round starts from a new database and has the helper killed one step later than the
        // round before. The loop ends with the first round in which the helper gets through, since
        // then all its steps have been tried.
        for (int step = 1;; ++step) {
            QVERIFY2(step < 500, "the save never ends");
            // Reset before the new one is made: a plain assignment would construct the new
            // database first and then destroy the old one, whose restoring of the root would hit
            // the new one.
            m_db.reset(); // it puts the root back as it found it
            m_db = std::make_unique<EngineTestDatabase>(QStringLiteral("sqlite"));
            // The belt must match the promotions added below: Amarela for one, Vermelha for two.
            // Where there is a preparation, its delete then brings the belt from Vermelha down to
            // Amarela.
            m_db->addRow(QStringLiteral("Alunos"), {{"CodigoAluno", 7.0},
                                                    {"NomeAluno", QStringLiteral("Ana Souza")},
                                                    {"FaixaAluno", fixture == 1 ? first : second}});
            const QStringList dates{QStringLiteral("2026-01-10"), QStringLiteral("2026-07-10")};
            for (int i = 0; i < fixture; ++i)
                m_db->addRow(QStringLiteral("Graduacoes"), {{"CodigoAluno", 7.0},
                                                            {"NomeAluno", QStringLiteral("Ana Souza")},
                                                            {"Faixa", i == 0 ? first : second},
                                                            {"DataGraduacao", dates.at(i)}});
            if (!preparation.isEmpty()) {
                test::OtherProgram prepare(QStringLiteral(TIVELMAR_PROMOTION_HELPER),
                                           QStringList{m_db->root(), QStringLiteral("0")} + preparation,
                                           m_db->environment());
                QVERIFY(prepare.waitForEnd(20000));
                QCOMPARE(prepare.line(), QStringLiteral("done"));
            }
            test::OtherProgram save(QStringLiteral(TIVELMAR_PROMOTION_HELPER),
                                    QStringList{m_db->root(), QString::number(step)} + command,
                                    m_db->environment());
            QVERIFY(save.waitForEnd(20000));
            // A killed helper never gets to print its "done", so this line tells a completed run
            // from a cut one.
            const bool finished = save.line() == u"done";
            const QDir folder(*databasefolder::resolve(m_db->databaseName()));
            // Looked for before anything opens the files, because opening a table rolls back an
            // unfinished save and removes its journal. Both journals at once mean that the kill
            // fell while the save had both files open for change.
            const bool journals = QFile::exists(folder.filePath(QStringLiteral("Alunos.DB-journal"))) &&
                                  QFile::exists(folder.filePath(QStringLiteral("Graduacoes.DB-journal")));
            bothJournals += journals ? 1 : 0;
            // The program's next open settles what the kill left, file by file.
            for (const QString &file : {QStringLiteral("Graduacoes.DB"), QStringLiteral("Alunos.DB")})
                EngineSession::instance().openTable(m_db->databaseName(), file);
            // The tables were opened only for their recovery; the session is dropped again so that
            // it holds no file when the next round replaces the database.
            EngineSession::reset();
            const QString belt = storedBelt();
            const int promotions = m_db->rowCount(QStringLiteral("Graduacoes"));
            const QString state =
                QStringLiteral("step %1: the belt %2 with %3 promotions%4")
                    .arg(step)
                    .arg(belt)
                    .arg(promotions)
                    .arg(journals ? QStringLiteral(", killed with both journals") : QString());
            // Belt and count are tested as a pair. Vermelha with one promotion, or Amarela with
            // two, would mean that only one of the two files took the save.
            QVERIFY2((belt == beltBefore && promotions == promotionsBefore) ||
                         (belt == beltAfter && promotions == promotionsAfter),
                     qPrintable(state));
            // A killed run may end in either state, but one that reported "done" must have left
            // the new one.
            QVERIFY2(!finished || belt == beltAfter, qPrintable(state + save.errors()));
            seen.insert(belt);
            if (finished)
                break;
            ++kills;
        }
        // Kills before and after the moment the save counts as done, some in the middle of its
        // commit across the two files.
        QVERIFY2(kills > 10, qPrintable(QString::number(kills)));
        QVERIFY(bothJournals > 0);
        // A finished run has to show the new belt, so the old one can only come from a kill that
        // was undone. Seeing both proves that some kills did fall before the save counted.
        QCOMPARE(seen, (QSet<QString>{beltBefore, beltAfter}));
    }

    void novoStartsOnTheStudentWithTodayAndTabFollowsTheBoxes()
    {
        QVERIFY(startOn(QStringLiteral("sqlite")));
        open(FormGraduacoes);
        press(FormGraduacoes, "BitBtn4");
        QCOMPARE(box(FormGraduacoes, "DBEditDataGraduacao")->text(), today());
        // The order in which promote types its values; a change to the form's tab order breaks
        // that helper as well.
        const QStringList order = {QStringLiteral("DBLookupComboBoxAluno"), QStringLiteral("DBComboBoxFaixa"),
                                   QStringLiteral("DBEditDataGraduacao"),
                                   QStringLiteral("DBLookupComboBoxInstrutor"),
                                   QStringLiteral("DBEditObservacao")};
        for (const QString &name : order) {
            QWidget *expected = qobject_cast<QWidget *>(FormGraduacoes->findComponent(name));
            // In a combined control the focus may sit on an inner edit box, so its parent is
            // accepted too.
            QVERIFY2(focused() == expected || focused()->parentWidget() == expected, qPrintable(name));
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        // Today's date alone is no change: a step drops the untouched new record.
        QTest::keyClick(focused(), Qt::Key_PageUp, Qt::ControlModifier);
        // Nothing was stored and no question had to be answered, so a new record opened by mistake
        // can be left by just moving away.
        QCOMPARE(m_db->rowCount(QStringLiteral("Graduacoes")), 0);
        QCOMPARE(FormGraduacoes->recordTable()->state(), TTable::State::Browse);
    }

    void ctrlFFindsAPromotionByTheStudentsNameOrCode_data()
    {
        // "BRUNO" must find "Bruno Lima" and so his Laranja; "7" must find Ana's code and so her
        // Verde.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("belt");
        QTest::newRow("a name, letter case aside") << "BRUNO"
                                                   << "Laranja";
        QTest::newRow("a code") << "7"
                                << "Verde";
    }
    void ctrlFFindsAPromotionByTheStudentsNameOrCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, belt);
        QVERIFY(startOn(QStringLiteral("sqlite")));
        m_db->addRow(QStringLiteral("Graduacoes"), {{"CodigoAluno", 7.0},
                                                    {"NomeAluno", QStringLiteral("Ana Souza")},
                                                    {"Faixa", QStringLiteral("Verde")}});
        m_db->addRow(QStringLiteral("Graduacoes"), {{"CodigoAluno", 8.0},
                                                    {"NomeAluno", QStringLiteral("Bruno Lima")},
                                                    {"Faixa", QStringLiteral("Laranja")}});
        m_db->addRow(
            QStringLiteral("Graduacoes"),
            {{"CodigoAluno", 9.0}, {"NomeAluno", QStringLiteral("Caio")}, {"Faixa", QStringLiteral("Roxa")}});
        m_windows.reset(); // made again on the promotions just added
        test::makeWindows(m_windows);
        open(FormGraduacoes);
        // Starts on Caio's Roxa, which neither case looks for, so the search has to move to pass.
        FormGraduacoes->recordTable()->last();
        QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F must bring the focus to the find box, or the text typed next would go into the
        // promotion.
        QCOMPARE(focused(), FormGraduacoes->findBox()->textBox());
        QTest::keyClicks(focused(), typed);
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(FormGraduacoes->recordTable()->fieldByName(QStringLiteral("Faixa"))->displayText(), belt);
        // The table has moved and the box in the window has to show the same record.
        QCOMPARE(box<TDBComboBox>(FormGraduacoes, "DBComboBoxFaixa")->currentText(), belt);
    }

    void aBeltRenamedIsRenamedForItsStudentsAndTheirPromotions_data() { EngineTestDatabase::addEngineRows(); }
    // The name is kept as text in the students and in the promotions, so a rename has to reach
    // both. Ana's "Amarela" and Carla's "amarela ", with its small letter and trailing blank, both
    // become the new name, while Bruno's Branca stays.
    void aBeltRenamedIsRenamedForItsStudentsAndTheirPromotions()
    {
        QFETCH(QString, engine);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        // A belt typed by hand, as the readiness report still groups it under Amarela.
        m_db->addRow(QStringLiteral("Alunos"), {{"CodigoAluno", 9.0},
                                                {"NomeAluno", QStringLiteral("Carla Dias")},
                                                {"FaixaAluno", QStringLiteral("amarela ")}});
        open(FormGraduacoes);
        promote(QStringLiteral("Ana"), QStringLiteral("Amarela"), QStringLiteral("10/01/2026"));
        promote(QStringLiteral("Bruno"), QStringLiteral("Branca"), QStringLiteral("10/01/2026"));
        FormGraduacoes->close();

        renameAmarelaInTheBeltsWindow();
        QCOMPARE(press(FormFaixas, "BitBtnSalvar").text, RecordBar::savedMessage);
        FormFaixas->close();

        QCOMPARE(storedBelt(), QStringLiteral("Amarela 9º kyu"));
        QCOMPARE(m_db->value(QStringLiteral("Alunos"), 2, QStringLiteral("FaixaAluno")).toString(),
                 QStringLiteral("Branca"));
        QCOMPARE(m_db->value(QStringLiteral("Alunos"), 3, QStringLiteral("FaixaAluno")).toString(),
                 QStringLiteral("Amarela 9º kyu"));
        QStringList promoted;
        for (const QVariantMap &promotion : m_db->rows(QStringLiteral("Graduacoes")))
            promoted.append(promotion.value("Faixa").toString());
        // The history changes along with the students: Ana's promotion carries the new name and
        // Bruno's is as it was.
        QCOMPARE(promoted, (QStringList{"Amarela 9º kyu", "Branca"}));
        open(FormGraduacoes);
        QCOMPARE(shownBelt(), QStringLiteral("Amarela 9º kyu"));
    }

    // On table files a promotion holds the promotions' file and then writes the student's. A belt
    // renamed at another desk meanwhile waits for the promotions' file before it takes the
    // students': were it to hold the students' file while it waits, each desk would wait for the
    // other until one gave up.
    void aBeltRenameWaitsForAPromotionWithoutHoldingTheStudentsFile()
    {
        QVERIFY(startOn(QStringLiteral("sqlite")));
        // In milliseconds: the rename gives up after about half a second of waiting, long enough
        // for the watcher to look many times.
        EngineSession::instance().setBusyTimeout(500);
        m_db->exec(QStringLiteral("Alunos"),
                   QStringLiteral("UPDATE \"Alunos\" SET \"FaixaAluno\" = 'Amarela'"));
        m_db->addRow(QStringLiteral("Graduacoes"), {{"CodigoAluno", 7.0},
                                                    {"NomeAluno", QStringLiteral("Ana Souza")},
                                                    {"Faixa", QStringLiteral("Amarela")},
                                                    {"DataGraduacao", QStringLiteral("2026-01-10")}});
        const QDir folder(QDir(m_db->root()).filePath(QStringLiteral("D/Dirizazuvize/BancodeDados")));
        // The other desk, in the middle of a promotion.
        sqlite3 *promoting = nullptr;
        // A connection of its own, outside the engine session, so its lock counts as another
        // program's.
        QCOMPARE(
            sqlite3_open(QFile::encodeName(folder.filePath(QStringLiteral("Graduacoes.DB"))), &promoting),
            SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, without any write. Others can still read
        // the promotions, so the belts window works until its save wants to write.
        QCOMPARE(sqlite3_exec(promoting, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Both flags are shared by the two threads, hence atomic: the test clears the first to
        // stop the watcher, and the watcher sets the second.
        std::atomic<bool> renaming{true};
        std::atomic<bool> studentsHeld{false};
        std::thread watch([&] {
            sqlite3 *students = nullptr;
            sqlite3_open(QFile::encodeName(folder.filePath(QStringLiteral("Alunos.DB"))), &students);
            while (renaming) {
                // Tries to take the students' write lock and gives it back at once. No busy
                // timeout is set on this connection, so a lock held by the rename makes the call
                // fail immediately instead of waiting.
                if (sqlite3_exec(students, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
                    sqlite3_exec(students, "ROLLBACK", nullptr, nullptr, nullptr);
                else
                    studentsHeld = true;
                // The pause leaves the file free between two tries, so the watcher itself hardly
                // gets in the rename's way.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sqlite3_close(students);
        });

        // From here to the join the test body has no check of its own: a failed one would return
        // while the thread still runs, and destroying a joinable std::thread ends the whole
        // program. Failures inside the two helpers return only from them.
        renameAmarelaInTheBeltsWindow();
        const test::SeenBox refused = press(FormFaixas, "BitBtnSalvar");
        renaming = false;
        watch.join();
        // The lock is let go and the connection closed before the checks, so a failing check does
        // not leave the promotions' file held.
        sqlite3_exec(promoting, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(promoting);
        QVERIFY2(refused.text.contains(QStringLiteral("locked by another program")),
                 qPrintable(refused.text));
        QVERIFY2(!studentsHeld, "the rename held the students' file while it waited for the promotions'");
        // The refused rename must leave the student with the old name, in step with the promotion
        // that still has it.
        QCOMPARE(storedBelt(), QStringLiteral("Amarela"));
    }

    // The list has to follow Ordem, which need not be a whole number. At 3.5 Laranja comes after
    // Vermelha and before Verde; at 2.5 it moves up between Amarela and Vermelha.
    void theBeltListFollowsTheBeltsOrder()
    {
        QVERIFY(startOn(QStringLiteral("sqlite")));
        // The academy puts Laranja before Vermelha.
        m_db->exec(QStringLiteral("Faixas"),
                   QStringLiteral("UPDATE \"Faixas\" SET \"Ordem\" = 3.5 WHERE \"Faixa\" = ?"),
                   {QStringLiteral("Laranja")});
        open(FormGraduacoes);
        QCOMPARE(
            box<TDBComboBox>(FormGraduacoes, "DBComboBoxFaixa")->items(),
            (QStringList{"Branca", "Amarela", "Vermelha", "Laranja", "Verde", "Roxa", "Marrom", "Preta"}));
        // Closed before the second change so that the next opening has to read the order again; a
        // list filled once and kept would still show Laranja after Vermelha.
        FormGraduacoes->close();
        m_db->exec(QStringLiteral("Faixas"),
                   QStringLiteral("UPDATE \"Faixas\" SET \"Ordem\" = 2.5 WHERE \"Faixa\" = ?"),
                   {QStringLiteral("Laranja")});
        open(FormGraduacoes);
        QCOMPARE(
            box<TDBComboBox>(FormGraduacoes, "DBComboBoxFaixa")->items(),
            (QStringList{"Branca", "Amarela", "Laranja", "Vermelha", "Verde", "Roxa", "Marrom", "Preta"}));
    }
};

// The moc file included after this is needed because the Q_OBJECT class is defined in a source
// file and not in a header.
TIVELMAR_TEST_MAIN(TestGraduacoes)
#include "tst_graduacoes.moc"
