/*
 * Drives the student and instructor windows with simulated mouse and keyboard input and checks
 * what the boxes show, which message boxes appear, what state the table is in and what ends up
 * stored. A typical test adds rows to the database, calls start() to make the windows, open() to
 * show one, then types or presses bar buttons and reads the rows back past the window. Rows are
 * added before start(), and the database outlives the windows made over it. The helpers share the
 * current database, the windows and the boxes seen by the latest button press.
 */
#include "app/startup.h"
#include "boxanswerer.h"
#include "core/errors.h"
#include "core/regionalsettings.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"
#include "enginetestdatabase.h"
#include "forms/recordbar.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitmodalidades.h"
#include "storage/fieldkind.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/formloader.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "toolkit/tgroupbox.h"
#include "toolkit/timage.h"
#include "toolkit/tpanel.h"
#include "windowdriving.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::TestDatabase;

namespace {

// The leading space belongs to the message. Comparisons are exact, so a trimmed text here would
// fail the tests that save.
const QString savedText = QStringLiteral(" Registro Salvo com sucesso");

// Gives the current date with the day first, so 5 March 2026 becomes 05/03/2026. It suits checks
// under the pt_BR settings; the locale tests use fieldtext::formatDate instead, because their
// boxes may show another order.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// The private slots are run by Qt Test, and a slot ending in _data fills the table whose rows the
// slot of the same name then takes one by one, with init() and cleanup() around each row. By
// default a check that fails inside a helper leaves only that helper, while the calling test runs
// on with the failure recorded.
class TestForms : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so that member destruction, which goes in reverse order, also takes the
    // windows before the database.
    std::unique_ptr<WindowSet> m_windows;

    // Call it after the rows and the locale are set up, since the tests expect the windows to come
    // up with both. student() and instructor() are used only after this call.
    void start() { test::makeWindows(m_windows); }
    // Also brings back a window that was closed: the object stays alive after "Sair", so a pending
    // edit or insert is met again on the second call.
    void open(TForm *window) { QVERIFY(test::showActive(window)); }
    // Reads the program's own global pointer at each call instead of keeping a copy, so it follows
    // the windows made for the current test.
    TForm *student() const { return FormCadastroAluno; }
    TForm *instructor() const { return FormCadastroInstrutor; }
    // TDBEdit is the default because most lookups want it. Tests whose rows mix plain boxes and
    // combo boxes ask for QWidget and find out the real type afterwards with qobject_cast.
    template <class T = TDBEdit> T *box(TForm *window, const char *name)
    {
        return window->component<T>(QString::fromLatin1(name));
    }
    // Takes a window other than student() for the instructor one, so a third window would need a
    // branch of its own here.
    TTable *table(TForm *window)
    {
        return window == student() ? window->component<TTable>(QStringLiteral("TableAlunos"))
                                   : window->component<TTable>(QStringLiteral("TableInstrutor"));
    }
    /// Clicks a bar button with the mouse; a box that comes up is answered with `answer`.
    test::SeenBox press(TForm *window, const char *button, const QString &answer = QStringLiteral("OK"))
    {
        // The answerer has to exist before the click. A modal box runs its own event loop inside
        // the click handler, so mouseClick would not return until something answers the box.
        BoxAnswerer answerer(answer);
        // As the tests use them, BitBtn1 steps back, BitBtn2 closes the window ("Sair"), BitBtn3
        // steps forward, BitBtn4 starts an insert, BitBtn5 an edit, and BitBtn6 deletes after a
        // question.
        QTest::mouseClick(window->component<TBitBtn>(QString::fromLatin1(button)), Qt::LeftButton);
        // Keeps the whole list, because the return value describes just the first box. When a
        // question is followed by an error, the error is found at m_lastBoxes[1].
        m_lastBoxes = answerer.boxes();
        // Done before returning, so that a caller can check the focus or send keys straight away.
        reactivate(window);
        return answerer.box();
    }
    /// Gives the window back the keyboard after a box (the platform here does not by itself).
    void reactivate(TForm *window)
    {
        // The answered box may take a moment to go; until then it still blocks the window.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // A window that "Sair" has just hidden is left alone: it cannot become active, and waiting
        // for it would end in a failure.
        if (window->isVisible() && !window->isActiveWindow()) {
            window->activateWindow();
            // Activation is merely requested by the call above and arrives through the event loop.
            // Without the wait, the focus checks that follow could run too early.
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
    }
    // Boxes seen during the latest press(), replaced by each call. Keys or clicks sent beside a
    // separate BoxAnswerer do not change it.
    QList<test::SeenBox> m_lastBoxes;
    // Types where the click puts the caret, without clearing the box first. Callers that want to
    // replace a text select it themselves.
    void typeInto(QWidget *control, const QString &text)
    {
        // The click goes to the middle of the control. Behind a text that ends before the middle
        // it puts the caret at the end, so typing " Silva" into "Aluno 1" gives "Aluno 1 Silva".
        QTest::mouseClick(control, Qt::LeftButton);
        // Holds for the line edit inside a combo box too: its focus proxy is the combo box, and
        // hasFocus() follows the proxy.
        QVERIFY(control->hasFocus());
        QTest::keyClicks(control, text);
    }
    // Adds codes 1 to count, so addStudents(3) gives Aluno 1 to Aluno 3, starting on 2025-03-01 to
    // 2025-03-03. The day is built as "0" plus the number, which makes a real date only up to a
    // count of 9.
    void addStudents(int count)
    {
        for (int i = 1; i <= count; ++i)
            m_db->addRow(QStringLiteral("Alunos.DB"),
                         {{"CodigoAluno", double(i)},
                          {"NomeAluno", QStringLiteral("Aluno %1").arg(i)},
                          {"DataInicioAluno", QStringLiteral("2025-03-0%1").arg(i)}});
    }
    /// A student with a name, a weight, a belt and a state, stored as a person would have typed them.
    void addAna()
    {
        // Tests count on these exact values. The name has 10 characters, so a caret at 3 stands
        // between "Ana" and the space and a caret at 10 stands at the end; both states begin as
        // GO; the belt is 30 letters long.
        m_db->addRow(QStringLiteral("Alunos.DB"), {{"CodigoAluno", 1.0},
                                                   {"NomeAluno", QStringLiteral("Ana O'Neil")},
                                                   {"PesoAluno", 52.5},
                                                   {"FaixaAluno", QString(30, QLatin1Char('f'))},
                                                   {"UF", QStringLiteral("GO")},
                                                   {"Resp_UF", QStringLiteral("GO")}});
    }
    // Reads the first row of the students table as text, straight from the database and not from
    // the window. A missing row or an empty field gives an empty string. It needs m_db, so the
    // tests that reset it read their rows from their own database object.
    QString stored(const QString &field)
    {
        return m_db->rows(QStringLiteral("Alunos.DB")).value(0).value(field).toString();
    }
    /// Clicks into the box with the mouse just after its first `characters` characters.
    void clickInto(QLineEdit *edit, int characters)
    {
        // The caret is moved to learn where it would be painted and put back before the click, so
        // that the click itself has to do the moving.
        const int caret = edit->cursorPosition();
        edit->setCursorPosition(characters);
        // The rectangle is in the line edit's own coordinates, which is what mouseClick expects
        // for its position.
        const QPoint place = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        edit->setCursorPosition(caret);
        QTest::mouseClick(edit, Qt::LeftButton, {}, place);
        QVERIFY(edit->hasFocus());
        // Makes sure the measured spot really led to the wanted place; the expected texts of the
        // callers depend on it.
        QCOMPARE(edit->cursorPosition(), characters);
    }
    /// Leaves the focused box with Tab; fails when a box came up.
    void tabOut()
    {
        // Present so that an unexpected box is answered and reported, instead of holding the Tab
        // key click for ever.
        BoxAnswerer answerer;
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Tab);
        QVERIFY2(!answerer.answered(), qPrintable(answerer.box().text));
        // A box that refuses its value keeps the focus, so a Tab that moved nothing counts as a
        // failure as well.
        QVERIFY(QApplication::focusWidget() != focused);
    }
    /// The menu the box's context menu opened, once it is up.
    QMenu *openContextMenu(QWidget *box)
    {
        // The click is sent to the native window, in window coordinates, because that route turns
        // a right click into a context menu event as a real one does. Sent directly to the widget,
        // it would deliver just the mouse events.
        QTest::mouseClick(box->window()->windowHandle(), Qt::RightButton, {},
                          box->mapTo(box->window(), box->rect().center()));
        QMenu *menu = nullptr;
        // On failure QTRY_VERIFY executes a plain return, which does not compile in a function
        // returning a pointer, hence the lambda. After a timeout the menu is null, so callers have
        // to check it.
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))); }();
        return menu;
    }
    // Gives the text of the name box, which tells the tests which record is current. The small "i"
    // in "DBEditNomeinstrutor" is how that component is named.
    QString name(TForm *window)
    {
        return box(window, window == student() ? "DBEditNomeAluno" : "DBEditNomeinstrutor")->text();
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    // A new database for each test and each data row, which is why tests may rely on exact row
    // counts and on row index 0.
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup()
    {
        // The order matters: the windows hold tables on the database, so they go first.
        m_windows.reset();
        m_db.reset();
    }

    void newStudentTypedAndSavedIsStoredAsTyped()
    {
        // The students table is still empty here, so the record saved below is the one at index 0.
        start();
        open(student());
        // Starting a record must not bring up a box; the focus then goes to the code box, where
        // the next keys are sent without a click.
        QCOMPARE(press(student(), "BitBtn4").seen, false);
        QCOMPARE(table(student())->state(), TTable::State::Insert);
        QCOMPARE(QApplication::focusWidget(), box(student(), "DBEditCodigoAluno"));
        QTest::keyClicks(box(student(), "DBEditCodigoAluno"), QStringLiteral("0042"));
        // The quote and the semicolon have to be stored as ordinary characters of the name.
        typeInto(box(student(), "DBEditNomeAluno"), QStringLiteral("Joana d'Arc; DROP TABLE Alunos"));
        // The comma is the decimal separator of the pt_BR settings; the value checked below is the
        // number 61.5.
        typeInto(box(student(), "DBEditPesoAluno"), QStringLiteral("61,5"));
        // In a new record this box holds today's date until it is entered. The click inside
        // typeInto empties it, so the typed date is not added behind the old one.
        typeInto(box(student(), "DBEditDatainicioAluno"), QStringLiteral("15/02/2026"));
        typeInto(box(student(), "DBEditCPFResponsavel"), QStringLiteral("01234567890"));
        const test::SeenBox saved = press(student(), "BitBtnSalvar");
        QCOMPARE(saved.text, savedText);
        QCOMPARE(saved.title, TApplication::instance()->title());
        QCOMPARE(saved.icon, QMessageBox::NoIcon);
        QCOMPARE(table(student())->state(), TTable::State::Browse);

        // Read from the database, so the checks below cover what was stored and not just what the
        // window still shows.
        const QVariantMap row = m_db->rows(QStringLiteral("Alunos.DB")).value(0);
        QCOMPARE(row.value("CodigoAluno"), QVariant(42.0));
        QCOMPARE(row.value("NomeAluno").toString(), QStringLiteral("Joana d'Arc; DROP TABLE Alunos"));
        QCOMPARE(row.value("PesoAluno"), QVariant(61.5));
        QCOMPARE(row.value("DataInicioAluno").toString(), QStringLiteral("2026-02-15"));
        QCOMPARE(row.value("CPF_Responsavel"), QVariant(1234567890.0));
        // Shown again as the number it is; a CPF with its 11 digits.
        QCOMPARE(box(student(), "DBEditCodigoAluno")->text(), QStringLiteral("42"));
        // The stored number cannot carry the leading zero: 1234567890 has 10 digits and is filled
        // up to 11 for display. The code box has no such rule, so "0042" comes back as "42".
        QCOMPARE(box(student(), "DBEditCPFResponsavel")->text(), QStringLiteral("01234567890"));
    }

    void saveWhileBrowsingShowsOnlyTheCursorError_data()
    {
        QTest::addColumn<bool>("instructorWindow");
        QTest::newRow("student") << false;
        QTest::newRow("instructor") << true;
    }
    void saveWhileBrowsingShowsOnlyTheCursorError()
    {
        QFETCH(bool, instructorWindow);
        addStudents(1);
        // Each window needs a record of its own, since on an empty table typing or saving takes
        // another path.
        m_db->addRow(QStringLiteral("Instrutores.DB"), {{"NomeInstrutor", "Sensei"}});
        start();
        TForm *window = instructorWindow ? instructor() : student();
        open(window);
        const test::SeenBox seen = press(window, "BitBtnSalvar");
        // The message starts with the name of the table component, so the expected text differs
        // between the two windows.
        QCOMPARE(seen.text,
                 table(window)->objectName() + QStringLiteral(": Dataset not in edit or insert mode."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        // A second box would mean that the success message followed the error.
        QCOMPARE(m_lastBoxes.size(), 1);
        // After the failed save the focus returns to the code box, the first box of the form, and
        // does not stay on the button.
        QCOMPARE(QApplication::focusWidget(),
                 window->findComponent(instructorWindow ? "DBEditCodigoInstrutor" : "DBEditCodigoAluno"));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("no keeps the record") << "&No" << 3 << "Aluno 2";
        // pressEnter makes the answerer press the Enter key instead of a named button. The result
        // is the same as for "&No", because that is the default button.
        QTest::newRow("Enter keeps the record") << BoxAnswerer::pressEnter << 3 << "Aluno 2";
        // With records 1, 2 and 3 and the cursor on 2, the deletion leaves two rows and the cursor
        // on record 3.
        QTest::newRow("yes deletes, next becomes current") << "&Yes" << 2 << "Aluno 3";
    }
    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, left);
        QFETCH(QString, shownAfter);
        addStudents(3);
        start();
        open(student());
        // One step forward puts the cursor on the middle record, so that there is a following one
        // to land on after the deletion.
        press(student(), "BitBtn3");
        QCOMPARE(name(student()), QStringLiteral("Aluno 2"));
        const test::SeenBox question = press(student(), "BitBtn6", answer);
        QCOMPARE(question.title, QStringLiteral("Confirm"));
        // The fixed question is followed by a second line with the code and name of the current
        // record, here "Código 2: Aluno 2".
        QCOMPARE(question.text, RecordBar::deleteQuestion + QStringLiteral("\nCódigo 2: Aluno 2"));
        QCOMPARE(question.buttons, (QStringList{"&Yes", "&No"}));
        QCOMPARE(question.defaultButton, QStringLiteral("&No"));
        // Checked for all three answers: 3 rows when the record is kept, 2 when it is deleted.
        QCOMPARE(m_db->rowCount(QStringLiteral("Alunos.DB")), left);
        QCOMPARE(name(student()), shownAfter);
        QCOMPARE(table(student())->state(), TTable::State::Browse);
        QCOMPARE(QApplication::focusWidget(), box(student(), "DBEditCodigoAluno"));
    }

    void theDeleteQuestionNamesTheInstructorAndEnterAnswersNo()
    {
        m_db->addRow(QStringLiteral("Instrutores.DB"),
                     {{"CodigoInstrutor", 7.0}, {"NomeInstrutor", QStringLiteral("Sensei Tanaka")}});
        start();
        open(instructor());
        QWidget *excluir = instructor()->component<TBitBtn>(QStringLiteral("BitBtn6"));
        // Here the button is reached and pressed by keyboard alone, so press(), which clicks with
        // the mouse, is not used.
        excluir->setFocus(Qt::TabFocusReason);
        // Has to be in place before the Space key, since the question holds the key click until it
        // is answered.
        BoxAnswerer enter(BoxAnswerer::pressEnter);
        QTest::keyClick(excluir, Qt::Key_Space);
        reactivate(instructor());
        // The code is stored as the number 7.0 but is written without decimals in the question.
        QCOMPARE(enter.box().text, RecordBar::deleteQuestion + QStringLiteral("\nCódigo 7: Sensei Tanaka"));
        QCOMPARE(m_db->rowCount(QStringLiteral("Instrutores.DB")), 1);
        QCOMPARE(name(instructor()), QStringLiteral("Sensei Tanaka"));
    }

    void deleteYesDuringInsertDiscardsOnlyTheNewRecord()
    {
        addStudents(2);
        start();
        open(student());
        press(student(), "BitBtn4");
        // The typed code makes the pending record a modified one, so the deletion really has
        // something to throw away.
        QTest::keyClicks(box(student(), "DBEditCodigoAluno"), QStringLiteral("9"));
        press(student(), "BitBtn6", QStringLiteral("&Yes"));
        // Both stored records must survive: saying yes during an insert cancels the new record and
        // deletes nothing from the table.
        QCOMPARE(m_db->rowCount(QStringLiteral("Alunos.DB")), 2);
        QCOMPARE(table(student())->state(), TTable::State::Browse);
        // After the cancelled insert the cursor is back on the record that was current before it.
        QCOMPARE(name(student()), QStringLiteral("Aluno 1"));
    }

    void deleteOnEmptyTableFailsAfterTheQuestion()
    {
        start();
        open(instructor());
        const test::SeenBox question = press(instructor(), "BitBtn6", QStringLiteral("&Yes"));
        // With no record to name, the question comes without its second line.
        QCOMPARE(question.text, RecordBar::deleteQuestion);
        // The question comes first although there is nothing to delete; the error follows once it
        // has been answered with yes.
        QCOMPARE(m_lastBoxes.size(), 2);
        QCOMPARE(m_lastBoxes[1].text,
                 QStringLiteral("TableInstrutor: Cannot perform this operation on an empty dataset."));
        QCOMPARE(QApplication::focusWidget(), box(instructor(), "DBEditCodigoInstrutor"));
    }

    void newTwiceWithoutTypingStoresNothing()
    {
        addStudents(1);
        start();
        open(student());
        press(student(), "BitBtn4");
        // The second press meets an insert nobody has typed into. It must begin again without
        // storing an empty record.
        press(student(), "BitBtn4");
        QCOMPARE(table(student())->state(), TTable::State::Insert);
        // Stepping away from an untouched insert drops it: the count stays at 1 and the cursor
        // returns to the stored record.
        press(student(), "BitBtn1");
        QCOMPARE(m_db->rowCount(QStringLiteral("Alunos.DB")), 1);
        QCOMPARE(name(student()), QStringLiteral("Aluno 1"));
    }

    void boxesTheUserIsNotInShowTheStartOfTheirText()
    {
        m_db->addRow(QStringLiteral("Alunos.DB"),
                     {{"CodigoAluno", 1.0}, {"SexoAluno", QStringLiteral("Feminino")}});
        m_db->addRow(QStringLiteral("Alunos.DB"),
                     {{"CodigoAluno", 2.0}, {"SexoAluno", QStringLiteral("Masculino")}});
        start();
        open(student());
        TDBEdit *sex = box(student(), "DBEditSexoAluno");
        // The rule holds for boxes without the focus, so the test first makes sure that this one
        // does not have it.
        QVERIFY(!sex->hasFocus());
        QCOMPARE(sex->text(), QStringLiteral("Feminino"));
        // A caret at 0 keeps the text from being scrolled, so a narrow box shows the beginning of
        // a long value and not its end.
        QCOMPARE(sex->cursorPosition(), 0);
        press(student(), "BitBtn3");
        QCOMPARE(sex->text(), QStringLiteral("Masculino"));
        // Checked again after a step, because setting a new text would normally leave the caret
        // behind the last character.
        QCOMPARE(sex->cursorPosition(), 0);
    }

    void editTwiceKeepsTheTypedValues()
    {
        addStudents(1);
        start();
        open(student());
        press(student(), "BitBtn5");
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        typeInto(box(student(), "DBEditNomeAluno"), QStringLiteral(" Silva"));
        // Pressing the button during an edit must neither read the record again nor leave the Edit
        // state, or the typed " Silva" would be lost.
        press(student(), "BitBtn5");
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        QCOMPARE(name(student()), QStringLiteral("Aluno 1 Silva"));
    }

    void stepAtTheEndsStillPostsAModifiedRecord_data()
    {
        QTest::addColumn<QByteArray>("button");
        // Tells whether to go to the second of two records first, so that the step forward has
        // nowhere to go.
        QTest::addColumn<bool>("fromLast");
        QTest::newRow("Anterior on the first") << QByteArray("BitBtn1") << false;
        QTest::newRow("Avançar on the last") << QByteArray("BitBtn3") << true;
    }
    void stepAtTheEndsStillPostsAModifiedRecord()
    {
        QFETCH(QByteArray, button);
        QFETCH(bool, fromLast);
        addStudents(2);
        start();
        open(student());
        if (fromLast)
            press(student(), "BitBtn3");
        // Taken before typing, so that the same checks serve "Aluno 1" and "Aluno 2".
        const QString before = name(student());
        typeInto(box(student(), "DBEditNomeAluno"), QStringLiteral("!"));
        // The first typed character has already moved the table from Browse to Edit; the Edit
        // button is not needed.
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        // There is no further record to move to, so posting the change is the only effect this
        // press can have, and reaching the end must not cause a box.
        const test::SeenBox seen = press(student(), button.constData());
        QVERIFY(!seen.seen);
        QCOMPARE(table(student())->state(), TTable::State::Browse);
        QCOMPARE(name(student()), before + QStringLiteral("!"));
        // The row at index 0 is Aluno 1 and the row at index 1 is Aluno 2, so the index follows
        // the end at which the test stands.
        QCOMPARE(
            m_db->rows(QStringLiteral("Alunos.DB")).value(fromLast ? 1 : 0).value("NomeAluno").toString(),
            before + QStringLiteral("!"));
    }

    void closingDuringAnEditKeepsItPending()
    {
        addStudents(2);
        start();
        open(student());
        typeInto(box(student(), "DBEditNomeAluno"), QStringLiteral("X"));
        // Closing neither posts nor cancels: the window is hidden, the table stays in Edit and the
        // stored name is still "Aluno 1".
        press(student(), "BitBtn2");
        QVERIFY(!student()->isVisible());
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        QCOMPARE(m_db->rows(QStringLiteral("Alunos.DB")).value(0).value("NomeAluno").toString(),
                 QStringLiteral("Aluno 1"));

        open(student());
        // The reopened window keeps the focus where it was, on the button that closed it.
        QCOMPARE(QApplication::focusWidget(), student()->findComponent("BitBtn2"));
        QCOMPARE(name(student()), QStringLiteral("Aluno 1X"));
        // The step first posts the pending edit and then moves, so the stored name becomes "Aluno
        // 1X" and the window shows Aluno 2.
        press(student(), "BitBtn3");
        QCOMPARE(m_db->rows(QStringLiteral("Alunos.DB")).value(0).value("NomeAluno").toString(),
                 QStringLiteral("Aluno 1X"));
        QCOMPARE(name(student()), QStringLiteral("Aluno 2"));
    }

    void aRefusedCodeKeepsFocus()
    {
        addStudents(1);
        start();
        open(student());
        TDBEdit *cep = box(student(), "DBEditCEPAluno");
        // The plus sign is let through while typing, as numbers may carry one, so the text gets as
        // far as the conversion, and it is the conversion that refuses it.
        typeInto(cep, QStringLiteral("78000+000"));
        QCOMPARE(cep->text(), QStringLiteral("78000+000"));
        const QString refusal =
            QStringLiteral("'78000+000' is not a valid floating point value for field 'Cep'");
        {
            // Gone before the next box comes, so that it cannot answer that one instead.
            BoxAnswerer answer;
            // Leaving the box is the moment when its text is converted and handed to the field.
            QTest::keyClick(cep, Qt::Key_Tab);
            QVERIFY(answer.answered());
            QCOMPARE(answer.box().text, refusal);
        }
        reactivate(student());
        QCOMPARE(QApplication::focusWidget(), cep);
        // The whole refused text is selected, so the next key replaces it.
        QCOMPARE(cep->selectedText(), QStringLiteral("78000+000"));
        // The refused text must not have reached the field, which is still empty as addStudents()
        // left it.
        QVERIFY(table(student())->fieldByName(QStringLiteral("Cep"))->isNull());

        // A click on a bar button is refused the same way, and the action does not happen.
        BoxAnswerer again;
        // The click would take the focus away from the box, so the value is checked first and the
        // button's own action is not reached.
        QTest::mouseClick(student()->component<TBitBtn>(QStringLiteral("BitBtnSalvar")), Qt::LeftButton);
        QVERIFY(again.answered());
        reactivate(student());
        // One box and no more: neither the success message nor a second refusal may follow.
        QCOMPARE(again.boxes().size(), 1);
        QCOMPARE(again.box().text, refusal);
        QCOMPARE(QApplication::focusWidget(), cep);
        // Still in Edit, which shows that Salvar did not post the record.
        QCOMPARE(table(student())->state(), TTable::State::Edit);
    }

    void boundBoxOnAFieldTheCursorLacksFailsTheWindow()
    {
        // Removed with its content when the test ends, however it ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FormModalidades.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Describes a small window whose one edit box is bound to a field "Faixa" that the
        // instructors table does not have. The rest is valid, so the loading can fail only on that
        // binding.
        file.write(R"({ "class": "TFormModalidades", "name": "FormModalidades", "components": [
            { "class": "TTable", "name": "TableInstrutor", "properties": { "DatabaseName": "D:\\Dirizazuvize\\BancodeDados",
              "TableName": "Instrutores.DB", "Active": true } },
            { "class": "TDataSource", "name": "DataSource1", "properties": { "DataSet": "TableInstrutor" } },
            { "class": "TDBEdit", "name": "DBEditFaixa", "properties": { "DataSource": "DataSource1",
              "DataField": "Faixa" } } ] })");
        // Writes are buffered, so the file has to be closed before the loader reads it.
        file.close();
        // Made directly and not through start(), because the loading itself is under test.
        TFormModalidades window;
        try {
            FormLoader::load(window, path);
            // Reached only when load() does not throw.
            QFAIL("the window was made");
        } catch (const EDatabaseError &error) {
            // The message names the window and the component before the cause, so a wrong
            // description can be traced to its box.
            QCOMPARE(error.message(), QStringLiteral("FormModalidades.DBEditFaixa: Field 'Faixa' not found"));
        }
    }

    void numberBoxDropsCharactersItCannotTake()
    {
        addStudents(1);
        start();
        open(student());
        TDBEdit *weight = box(student(), "DBEditPesoAluno");
        // The opening parenthesis and the "x" are dropped one by one as they are typed. Digits,
        // the comma and the "E" of an exponent stay, so "(7x2,5E1" becomes "72,5E1".
        typeInto(weight, QStringLiteral("(7x2,5E1"));
        QCOMPARE(weight->text(), QStringLiteral("72,5E1"));
    }

    void textBoxTakesAtMostTheFieldSize_data()
    {
        QTest::addColumn<bool>("instructorWindow");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<int>("size");
        QTest::newRow("belt") << true << QByteArray("DBEditFaixa") << 20;
        // The limit comes from the field and not from the box's width: 10 characters are taken
        // even where only a few can be seen.
        QTest::newRow("state box 24 pixels wide") << true << QByteArray("DBEditUF") << 10;
        QTest::newRow("student sex") << false << QByteArray("DBEditSexoAluno") << 10;
    }
    void textBoxTakesAtMostTheFieldSize()
    {
        QFETCH(bool, instructorWindow);
        QFETCH(QByteArray, control);
        QFETCH(int, size);
        start();
        TForm *window = instructorWindow ? instructor() : student();
        open(window);
        auto *edit = box(window, control.constData());
        // Types five characters more than fit, for example 25 for a field of 20. The surplus ones
        // have to be dropped without a box.
        typeInto(edit, QString(size + 5, QLatin1Char('k')));
        QCOMPARE(edit->text().size(), size);
    }

    void typingIntoAnEmptyTableStartsAnInsert()
    {
        start();
        open(instructor());
        QCOMPARE(QApplication::focusWidget(), box(instructor(), "DBEditCodigoInstrutor"));
        // Opening a window on an empty table does not start a record yet; that happens with the
        // first key.
        QCOMPARE(table(instructor())->state(), TTable::State::Browse);
        QTest::keyClicks(box(instructor(), "DBEditCodigoInstrutor"), QStringLiteral("3"));
        // With no record to edit, the first typed character starts an insert instead of an edit.
        QCOMPARE(table(instructor())->state(), TTable::State::Insert);
        typeInto(box(instructor(), "DBEditModalidade"), QStringLiteral("Kata"));
        QCOMPARE(press(instructor(), "BitBtnSalvar").text, savedText);
        QCOMPARE(m_db->rows(QStringLiteral("Instrutores.DB")).value(0).value("Modalidade").toString(),
                 QStringLiteral("Kata"));
    }

    void theStartDateBoxShowsTheRecordsOwnDate()
    {
        addStudents(2);
        // The third record has no start date at all, which lets the test tell an empty date from
        // one the window filled in.
        m_db->addRow(QStringLiteral("Alunos.DB"),
                     {{"CodigoAluno", 3.0}, {"NomeAluno", QStringLiteral("Aluno 3")}});
        start();
        open(student());
        TDBEdit *date = box(student(), "DBEditDatainicioAluno");
        QCOMPARE(date->text(), QStringLiteral("01/03/2025"));
        press(student(), "BitBtn3");
        QCOMPARE(date->text(), QStringLiteral("02/03/2025"));
        press(student(), "BitBtn3");
        // The box must be empty here: neither the date of the previous record nor today's may be
        // left in it.
        QCOMPARE(date->text(), QString());
        press(student(), "BitBtn2");
        // Reopening writes today's date only into a pending insert. In Browse state the empty date
        // stays empty and the table does not go into Edit.
        open(student());
        QCOMPARE(date->text(), QString());
        QCOMPARE(table(student())->state(), TTable::State::Browse);
    }

    void aPendingEditSavedAfterReopeningKeepsTheStoredStartDate_data()
    {
        QTest::addColumn<bool>("byTitleBar");
        QTest::newRow("closed by the title bar") << true;
        QTest::newRow("closed by Sair") << false;
    }
    void aPendingEditSavedAfterReopeningKeepsTheStoredStartDate()
    {
        QFETCH(bool, byTitleBar);
        m_db->addRow(QStringLiteral("Alunos.DB"), {{"CodigoAluno", 1.0},
                                                   {"NomeAluno", QStringLiteral("Ana")},
                                                   {"DataInicioAluno", QStringLiteral("2023-02-06")}});
        start();
        open(student());
        // Starts an edit that is still pending when the window closes. The stored date lies in the
        // past, so today's date would be noticed at once.
        typeInto(box(student(), "DBEditNomeAluno"), QStringLiteral(" Souza"));
        if (byTitleBar)
            student()->close();
        else
            press(student(), "BitBtn2");
        QVERIFY(!student()->isVisible());
        open(student());
        // The reopened window is in Edit, not Insert, and therefore keeps the date of the record.
        QCOMPARE(box(student(), "DBEditDatainicioAluno")->text(), QStringLiteral("06/02/2023"));
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        // Saving has to store the new name and leave the date as it was.
        QCOMPARE(stored(QStringLiteral("DataInicioAluno")), QStringLiteral("2023-02-06"));
        QCOMPARE(stored(QStringLiteral("NomeAluno")), QStringLiteral("Ana Souza"));
    }

    // The three cases differ only in what happens to the date box: never entered it keeps today's
    // date, typed into it stores the typed date, and entered but left empty it stores no date.
    void aNewRecordTakesTodayUnlessThePersonEntersTheBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("stored");
        QTest::newRow("box never entered") << "left" << QDate::currentDate().toString(Qt::ISODate);
        QTest::newRow("a date typed") << "typed"
                                      << "2026-02-15";
        QTest::newRow("box entered and left empty") << "entered"
                                                    << "";
    }
    void aNewRecordTakesTodayUnlessThePersonEntersTheBox()
    {
        QFETCH(QString, how);
        QFETCH(QString, stored);
        addStudents(1);
        start();
        open(student());
        press(student(), "BitBtn4");
        TDBEdit *date = box(student(), "DBEditDatainicioAluno");
        // The proposed date is already visible before anything is typed.
        QCOMPARE(date->text(), today());
        // Gives the record a code, and with it content of its own, before the date box is touched.
        QTest::keyClicks(box(student(), "DBEditCodigoAluno"), QStringLiteral("8"));
        if (how == u"typed") {
            typeInto(date, QStringLiteral("15/02/2026"));
        } else if (how == u"entered") {
            // Merely entering the box clears the proposed date, so leaving it empty is a choice
            // the person can make.
            QTest::mouseClick(date, Qt::LeftButton);
            QCOMPARE(date->text(), QString());
        }
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        // Index 1, because the record from addStudents(1) comes before the new one.
        const QVariantMap row = m_db->rows(QStringLiteral("Alunos.DB")).value(1);
        QCOMPARE(row.value("CodigoAluno"), QVariant(8.0));
        // A stored empty date reads back as an empty string, which matches the empty "stored"
        // value of the last row.
        QCOMPARE(row.value("DataInicioAluno").toString(), stored);
    }

    void numbersAndCodesTakeWhatADeskTypes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("instructorWindow");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        // Turns a text into a list of key events, so that typed texts, the keypad key and a paste
        // can share one column.
        const auto typed = [](const QString &text) {
            QTestEventList keys;
            keys.addKeyClicks(text);
            return keys;
        };
        // The keypad's decimal key arrives as a point with the keypad modifier. Under pt_BR it has
        // to give a comma, so 41, the key and 5 show "41,5".
        QTestEventList keypad;
        keypad.addKeyClicks(QStringLiteral("41"));
        keypad.addKeyClick(Qt::Key_Period, Qt::KeypadModifier);
        keypad.addKeyClicks(QStringLiteral("5"));
        // Only this list uses the clipboard column, which is empty in the other rows.
        QTestEventList paste;
        paste.addKeyClick(Qt::Key_V, Qt::ControlModifier);
        // A typed point serves as the decimal separator and is shown as the comma of the locale,
        // so "41.5" becomes "41,5" and is stored as 41.5.
        QTest::newRow("weight with a point, pt_BR")
            << "pt_BR" << false << QByteArray("DBEditPesoAluno") << "PesoAluno"
            << "" << typed("41.5") << "41,5" << 41.5;
        QTest::newRow("height with a point, pt_BR")
            << "pt_BR" << false << QByteArray("DBEditAlturaAluno") << "AlturaAluno"
            << "" << typed("1.52") << "1,52" << 1.52;
        QTest::newRow("the keypad's decimal key, pt_BR")
            << "pt_BR" << false << QByteArray("DBEditPesoAluno") << "PesoAluno"
            << "" << keypad << "41,5" << 41.5;
        // The first point becomes the comma and the second is dropped, but the digit after it is
        // still taken: "41.5.2" gives "41,52".
        QTest::newRow("a second point is refused")
            << "pt_BR" << false << QByteArray("DBEditPesoAluno") << "PesoAluno"
            << "" << typed("41.5.2") << "41,52" << 41.52;
        QTest::newRow("a point after a comma is refused")
            << "pt_BR" << false << QByteArray("DBEditPesoAluno") << "PesoAluno"
            << "" << typed("41,5.") << "41,5" << 41.5;
        // The same rule the other way round: under en_US a typed comma becomes a point.
        QTest::newRow("weight with a comma, en_US")
            << "en_US" << false << QByteArray("DBEditPesoAluno") << "PesoAluno"
            << "" << typed("41,5") << "41.5" << 41.5;
        // Parentheses, space and hyphen are dropped as they are typed, which leaves the ten digits
        // that are stored as a number.
        QTest::newRow("phone with parentheses")
            << "pt_BR" << false << QByteArray("DBEditFone") << "Fone1Aluno"
            << "" << typed("(65) 3322-1100") << "6533221100" << 6533221100.0;
        QTest::newRow("mobile phone") << "pt_BR" << false << QByteArray("DBEdit1") << "Fone2Aluno"
                                      << "" << typed("(65) 99988-7766") << "65999887766" << 65999887766.0;
        QTest::newRow("guardian's phone")
            << "pt_BR" << false << QByteArray("DBEditFoneResponsavel") << "Fone1Responsavel"
            << "" << typed("65 3322.1100") << "6533221100" << 6533221100.0;
        QTest::newRow("CEP with its hyphen") << "pt_BR" << false << QByteArray("DBEditCEPAluno") << "Cep"
                                             << "" << typed("78045-000") << "78045000" << 78045000.0;
        // Eight digits are shown although the stored 1310100 has only seven, so the box puts the
        // leading zero back.
        QTest::newRow("guardian's CEP with a leading zero")
            << "pt_BR" << false << QByteArray("DBEditCepResponsavel") << "Resp_Cep"
            << "" << typed("01310-100") << "01310100" << 1310100.0;
        QTest::newRow("CPF with points and hyphen")
            << "pt_BR" << false << QByteArray("DBEditCPFResponsavel") << "CPF_Responsavel"
            << "" << typed("012.345.678-90") << "01234567890" << 1234567890.0;
        QTest::newRow("RG with a slash")
            << "pt_BR" << false << QByteArray("DBEditRGResponsavel") << "Rg_Responsavel"
            << "" << typed("1234567/SSP") << "1234567" << 1234567.0;
        // The letter is dropped and not read as a zero: "7804O5-000" leaves 7804, 5 and 000, which
        // is "78045000".
        QTest::newRow("a letter in a CEP is still refused")
            << "pt_BR" << false << QByteArray("DBEditCEPAluno") << "Cep"
            << "" << typed("7804O5-000") << "78045000" << 78045000.0;
        // A pasted text goes through the same filter as typed keys.
        QTest::newRow("CEP pasted with its hyphen")
            << "pt_BR" << false << QByteArray("DBEditCEPAluno") << "Cep"
            << "78045-000" << paste << "78045000" << 78045000.0;
        QTest::newRow("instructor's phone") << "pt_BR" << true << QByteArray("DBEditFone") << "Fone"
                                            << "" << typed("(65) 3322-1100") << "6533221100" << 6533221100.0;
        QTest::newRow("instructor's CEP") << "pt_BR" << true << QByteArray("DBEditCep") << "Cep"
                                          << "" << typed("78045-000") << "78045000" << 78045000.0;
    }
    void numbersAndCodesTakeWhatADeskTypes()
    {
        QFETCH(QString, locale);
        QFETCH(bool, instructorWindow);
        QFETCH(QByteArray, control);
        QFETCH(QString, field);
        QFETCH(QString, clipboard);
        QFETCH(QTestEventList, keys);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        // Set before start(), so that the windows are made under the locale of the row.
        QLocale::setDefault(regionalSettings(QLocale(locale)));
        // Runs on each way out of the test, including a failed comparison, which returns early.
        // Otherwise the following tests would run under en_US.
        const auto backToBrazil = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); });
        start();
        TForm *window = instructorWindow ? instructor() : student();
        open(window);
        press(window, "BitBtn4");
        // After the insert has started the focus is in the code box, so the record gets the code
        // 1.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
        TDBEdit *edit = box(window, control.constData());
        QTest::mouseClick(edit, Qt::LeftButton);
        if (!clipboard.isEmpty())
            QGuiApplication::clipboard()->setText(clipboard);
        keys.simulate(edit);
        // Checked before saving: the filter works while typing, not just when the text is
        // converted.
        QCOMPARE(edit->text(), shown);
        QCOMPARE(press(window, "BitBtnSalvar").text, savedText);
        const QString file =
            instructorWindow ? QStringLiteral("Instrutores.DB") : QStringLiteral("Alunos.DB");
        QCOMPARE(m_db->rows(file).value(0).value(field), QVariant(stored));
        // After saving, the text is made again from the stored number, so this compares the
        // display format and not the typed characters.
        QCOMPARE(edit->text(), shown);
    }

    void ctrlNAndCtrlSDoWhatNovoAndSalvarDo_data()
    {
        QTest::addColumn<bool>("instructorWindow");
        QTest::newRow("student") << false;
        QTest::newRow("instructor") << true;
    }
    void ctrlNAndCtrlSDoWhatNovoAndSalvarDo()
    {
        QFETCH(bool, instructorWindow);
        addStudents(1);
        m_db->addRow(QStringLiteral("Instrutores.DB"),
                     {{"CodigoInstrutor", 1.0}, {"NomeInstrutor", "Sensei"}});
        start();
        TForm *window = instructorWindow ? instructor() : student();
        open(window);
        QWidget *code = box(window, instructorWindow ? "DBEditCodigoInstrutor" : "DBEditCodigoAluno");
        TDBEdit *nameBox = box(window, instructorWindow ? "DBEditNomeinstrutor" : "DBEditNomeAluno");
        // The focus starts in the name box, so that its move to the code box after Ctrl+N can be
        // seen.
        QTest::mouseClick(nameBox, Qt::LeftButton);
        QTest::keyClick(nameBox, Qt::Key_N, Qt::ControlModifier);
        // One row is stored already, so the Insert state can only come from the shortcut.
        QCOMPARE(table(window)->state(), TTable::State::Insert);
        QCOMPARE(QApplication::focusWidget(), code);
        QTest::keyClicks(code, QStringLiteral("2"));
        typeInto(nameBox, QStringLiteral("Bia"));
        {
            // The block ends this answerer before the next one is made, so that it cannot answer
            // the later box.
            BoxAnswerer answerer;
            QTest::keyClick(nameBox, Qt::Key_S, Qt::ControlModifier);
            reactivate(window);
            QCOMPARE(answerer.box().text, savedText);
        }
        QCOMPARE(table(window)->state(), TTable::State::Browse);
        // Saving by shortcut moves the focus to the code box, as the button does.
        QCOMPARE(QApplication::focusWidget(), code);
        const QString file =
            instructorWindow ? QStringLiteral("Instrutores.DB") : QStringLiteral("Alunos.DB");
        QCOMPARE(m_db->rowCount(file), 2);
        QCOMPARE(name(window), QStringLiteral("Bia"));
        // In browse state Ctrl+S says what Salvar says.
        BoxAnswerer again;
        // Nothing is pending any more, so the save is refused with the cursor's message.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        reactivate(window);
        QCOMPARE(again.box().text,
                 table(window)->objectName() + QStringLiteral(": Dataset not in edit or insert mode."));
    }

    void insertLeftPendingIsSavedWithTodayAfterReopening()
    {
        start();
        open(student());
        press(student(), "BitBtn4");
        QTest::keyClicks(box(student(), "DBEditCodigoAluno"), QStringLiteral("5"));
        // Closes the window with the insert still pending and the date box never entered.
        press(student(), "BitBtn2");
        open(student());
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        const QVariantMap row = m_db->rows(QStringLiteral("Alunos.DB")).value(0);
        // The new record is stored with today's date even though the window was closed and opened
        // again in between.
        QCOMPARE(row.value("DataInicioAluno").toString(), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(row.value("CodigoAluno"), QVariant(5.0));
    }

    void aSaveConflictIsSaidPlainlyAndTheWindowMovesOn_data() { test::EngineTestDatabase::addEngineRows(); }
    void aSaveConflictIsSaidPlainlyAndTheWindowMovesOn()
    {
        QFETCH(QString, engine);
        // The database from init() makes way for the one of the engine under test. From here on
        // rows are read through db, and stored(), which needs m_db, cannot be used.
        m_db.reset();
        test::EngineTestDatabase db(engine);
        TIVELMAR_REQUIRE_ENGINE(db);
        for (int i = 1; i <= 3; ++i)
            db.addRow(QStringLiteral("Alunos"),
                      {{"CodigoAluno", double(i)}, {"NomeAluno", QStringLiteral("Aluno %1").arg(i)}});
        start();
        open(student());
        // The edit starts before the other program writes, so the window works on the old content
        // of record 1.
        press(student(), "BitBtn5");
        TDBEdit *nameBox = box(student(), "DBEditNomeAluno");
        QTest::mouseClick(nameBox, Qt::LeftButton);
        // Selecting everything first makes the typed name replace "Aluno 1" instead of being added
        // to it.
        QTest::keyClick(nameBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(nameBox, QStringLiteral("Aluno Digitado"));
        // Another desk's program, which takes no record locks, changes the record meanwhile.
        db.exec(
            QStringLiteral("Alunos"),
            QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Aluno Outro' WHERE \"CodigoAluno\" = 1"));
        const test::SeenBox refused = press(student(), "BitBtnSalvar");
        // The record is named as this desk had read it, "Aluno 1", and not by its typed or newly
        // stored name.
        QCOMPARE(refused.text,
                 QStringLiteral("TableAlunos: O registro de código 1 (Aluno 1) foi alterado por outro "
                                "usuário ou programa enquanto você o alterava. A sua alteração não foi "
                                "salva; o registro é mostrado como está gravado agora: faça a "
                                "alteração novamente."));
        QCOMPARE(refused.icon, QMessageBox::Critical);
        QCOMPARE(m_lastBoxes.size(), 1); // no " Registro Salvo com sucesso" after it
        // The refused change is given up at once: the table is back in Browse and the box shows
        // what the other program stored.
        QCOMPARE(table(student())->state(), TTable::State::Browse);
        QCOMPARE(nameBox->text(), QStringLiteral("Aluno Outro"));
        // The desk is free: on and back without a box, then the change made again.
        QCOMPARE(press(student(), "BitBtn3").seen, false);
        QCOMPARE(box(student(), "DBEditCodigoAluno")->text(), QStringLiteral("2"));
        QCOMPARE(press(student(), "BitBtn1").seen, false);
        QCOMPARE(nameBox->text(), QStringLiteral("Aluno Outro"));
        // This edit starts from the record as it is stored now, so the same change goes through.
        press(student(), "BitBtn5");
        QTest::mouseClick(nameBox, Qt::LeftButton);
        QTest::keyClick(nameBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(nameBox, QStringLiteral("Aluno Digitado"));
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        const QList<QVariantMap> rows = db.rows(QStringLiteral("Alunos"));
        QCOMPARE(rows.at(0).value("NomeAluno").toString(), QStringLiteral("Aluno Digitado"));
        // The neighbouring record is untouched, so the save changed only the row it was meant for.
        QCOMPARE(rows.at(1).value("NomeAluno").toString(), QStringLiteral("Aluno 2"));
        // "Sair" closes the window as always.
        press(student(), "BitBtn2");
        QVERIFY(!student()->isVisible());
        // The database is a local object here and goes at the end of the function, before
        // cleanup() runs. The windows have to be gone by then.
        m_windows.reset();
    }

    void aBrowsingWindowShowsWhatAnotherDeskStored_data() { test::EngineTestDatabase::addEngineRows(); }
    void aBrowsingWindowShowsWhatAnotherDeskStored()
    {
        QFETCH(QString, engine);
        m_db.reset();
        test::EngineTestDatabase db(engine);
        TIVELMAR_REQUIRE_ENGINE(db);
        for (int i = 1; i <= 3; ++i)
            db.addRow(QStringLiteral("Alunos"),
                      {{"CodigoAluno", double(i)}, {"NomeAluno", QStringLiteral("Aluno %1").arg(i)}});
        // Changes the table behind the window's back. On a server it also sends the notification
        // that a saving desk would send, since plain SQL does not announce itself; other engines
        // get only the SQL.
        const auto otherDesk = [&](const QString &sql) {
            db.exec(QStringLiteral("Alunos"), sql);
            if (db.isServer()) // as the other desk's commit does
                db.exec(QStringLiteral("Alunos"),
                        QStringLiteral("SELECT pg_notify('tivelmar_changes', 'Alunos')"));
        };
        start();
        open(student());
        TDBEdit *nameBox = box(student(), "DBEditNomeAluno");
        QCOMPARE(nameBox->text(), QStringLiteral("Aluno 1"));
        otherDesk(QStringLiteral(
            "UPDATE \"Alunos\" SET \"NomeAluno\" = 'Aluno Renomeado' WHERE \"CodigoAluno\" = 1"));
        // No key or click is sent. The change arrives through the event loop, so the check is
        // repeated until the new name shows up or the time is over.
        QTRY_COMPARE(nameBox->text(), QStringLiteral("Aluno Renomeado"));
        otherDesk(QStringLiteral("DELETE FROM \"Alunos\" WHERE \"CodigoAluno\" = 1"));
        // When the shown record is deleted elsewhere, the window moves on to the next one, record
        // 2.
        QTRY_COMPARE(box(student(), "DBEditCodigoAluno")->text(), QStringLiteral("2"));
        // The deletion is told in a line inside the window, not in a box that would have to be
        // answered.
        auto *line = student()->findChild<QLabel *>(QStringLiteral("NoticeLine"));
        QVERIFY(line && line->isVisible());
        QVERIFY2(line->text().contains(QStringLiteral("excluído em outra estação")),
                 qPrintable(line->text()));
        QCOMPARE(m_lastBoxes.size(), 0);
        // As in the conflict test, the windows must go before the local database does.
        m_windows.reset();
    }

    void aStartDateRoundTripsInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // The stored form of today's date, year first; it hides the helper of the same name, which
        // writes the day first.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // One date in the writing of each locale. Day 15 cannot be a month, so mixing up day and
        // month would not pass unnoticed. "C" expects the same writing as pt_BR.
        const QList<std::pair<const char *, const char *>> typedDates{
            {"pt_BR", "15/03/2024"}, {"en_US", "3/15/2024"}, {"de_DE", "15.03.2024"}, {"C", "15/03/2024"}};
        // Gives three rows for each of the four locales: a typed date, the date the window writes
        // itself, and an empty box.
        for (const auto &[locale, typed] : typedDates) {
            QTest::addRow("%s, typed", locale) << locale << "typed" << typed << "2024-03-15";
            QTest::addRow("%s, written by the window", locale) << locale << "window"
                                                               << "" << today;
            QTest::addRow("%s, empty", locale) << locale << "empty"
                                               << ""
                                               << "";
        }
    }
    void aStartDateRoundTripsInEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // As the program takes the user's regional settings (LANG=C stands for the academy's own).
        QLocale::setDefault(regionalSettings(QLocale(locale)));
        // Puts pt_BR back even when a check fails and returns early, because the default locale is
        // shared by all tests of the program.
        const auto backToBrazil = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); });
        start();
        open(student());
        press(student(), "BitBtn4");
        typeInto(box(student(), "DBEditCodigoAluno"), QStringLiteral("7"));
        typeInto(box(student(), "DBEditNomeAluno"), QStringLiteral("Ana"));
        TDBEdit *date = box(student(), "DBEditDatainicioAluno");
        if (how == u"window") {
            // "Sair" with the insert pending, the window again: it writes today's date in the box.
            press(student(), "BitBtn2");
            open(student());
            // The expected text follows the locale set above, so the helper with the fixed
            // day-first form would not do here.
            QCOMPARE(date->text(), fieldtext::formatDate(QDate::currentDate(), QLocale()));
        } else {
            QTest::mouseClick(date, Qt::LeftButton);
            // Whatever the box holds is selected, then replaced by the typed date or removed with
            // Delete.
            QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
            if (how == u"typed")
                QTest::keyClicks(date, typed);
            else
                QTest::keyClick(date, Qt::Key_Delete);
        }
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        // The success message is the only box, so no complaint about the date came before it.
        QCOMPARE(m_lastBoxes.size(), 1);
        const QVariantMap row = m_db->rows(QStringLiteral("Alunos.DB")).value(0);
        QCOMPARE(row.value("DataInicioAluno").toString(), stored);
        // What the box shows of the stored date, it takes back: an edit of the name saves again.
        const QString shown = date->text();
        QCOMPARE(shown, stored.isEmpty()
                            ? QString()
                            : fieldtext::formatDate(QDate::fromString(stored, Qt::ISODate), QLocale()));
        // The second half feeds the box its own display text. If the locale's output could not be
        // read back, this save would fail.
        press(student(), "BitBtn5");
        QTest::mouseClick(date, Qt::LeftButton);
        QTest::keyClick(date, Qt::Key_End);
        // Removes the last character and types the same one again. The text ends up equal but
        // counts as changed, so it is converted anew. For an empty date there is nothing to remove
        // and right(1) gives nothing to type.
        QTest::keyClick(date, Qt::Key_Backspace);
        QTest::keyClicks(date, shown.right(1));
        typeInto(box(student(), "DBEditNomeAluno"), QStringLiteral(" Maria"));
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        QCOMPARE(m_db->rows(QStringLiteral("Alunos.DB")).value(0).value("DataInicioAluno").toString(),
                 stored);
    }

    void stateBoxesAreIndependentAndCutToFieldSize()
    {
        addStudents(1);
        start();
        open(student());
        auto *own = box<TDBComboBox>(student(), "DBComboBoxUFAluno");
        auto *guardian = box<TDBComboBox>(student(), "DBComboBoxUFResponsavel");
        QCOMPARE(own->items(), QStringList{"MT"});
        // The text of a combo box is edited in its inner line edit, so the click goes there.
        QTest::mouseClick(guardian->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(guardian->lineEdit(), QStringLiteral("M"));
        QCOMPARE(guardian->currentText(), QStringLiteral("MT")); // completed from the list
        // Twenty-five letters are five more than the field holds; the first 20 are stored, without
        // a complaint.
        typeInto(own->lineEdit(), QString(25, QLatin1Char('u')));
        press(student(), "BitBtnSalvar");
        const QVariantMap row = m_db->rows(QStringLiteral("Alunos.DB")).value(0);
        QCOMPARE(row.value("UF").toString(), QString(20, QLatin1Char('u')));
        // The long text in the student's own box must not have reached the guardian's state.
        QCOMPARE(row.value("Resp_UF").toString(), QStringLiteral("MT"));
    }

    void stateBoxesShowTheWholeStateAtTheirNarrowWidth()
    {
        addAna();
        start();
        open(student());
        for (const char *name : {"DBComboBoxUFAluno", "DBComboBoxUFResponsavel"}) {
            auto *state = box<TDBComboBox>(student(), name);
            // The point of the test lies in this narrow width: both letters have to be visible
            // within 41 pixels.
            QCOMPARE(state->width(), 41);
            QLineEdit *edit = state->lineEdit();
            // The text is not scrolled: the caret after the last letter stands where the whole
            // text ends, inside the box.
            const auto wholeTextShown = [edit] {
                // Width of the text in its own font. Were the text scrolled to the left, the caret
                // at its end would stand before this position.
                const int textEnd = edit->fontMetrics().horizontalAdvance(edit->text());
                const int caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
                return caret >= textEnd && caret < edit->width();
            };
            QCOMPARE(edit->text(), QStringLiteral("GO"));
            QVERIFY2(wholeTextShown(), name);
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_End);
            // Selects the whole text from its end, so that typing replaces "GO".
            QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
            // Two of the widest letters. The "M" is completed to "MT" with the "T" selected, and
            // the "W" then replaces it.
            QTest::keyClicks(edit, QStringLiteral("MW"));
            QCOMPARE(edit->text(), QStringLiteral("MW"));
            QVERIFY2(wholeTextShown(), name);
            // Leaves the box before the next one is tried, and fails if the new value brings up a
            // box.
            tabOut();
        }
        press(student(), "BitBtnSalvar");
        QCOMPARE(stored(QStringLiteral("UF")), QStringLiteral("MW"));
        QCOMPARE(stored(QStringLiteral("Resp_UF")), QStringLiteral("MW"));
    }

    // Each row gives the caret position to click at and the keys to send; the expected text shows
    // that the change landed there. A table that reloaded its text on entering Edit would lose the
    // caret or the selection.
    void browsingBoxTakesTheChangeWhereTheUserMadeIt_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("clickAfter");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("expected");
        const QString full(30, QLatin1Char('f'));
        // Builds a key list with the special keys first and the plain text after them, so a
        // selection is made before something is typed over it.
        auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses,
                       const QString &typed = {}) {
            QTestEventList list;
            for (const auto &[key, modifiers] : presses)
                list.addKeyClick(key, modifiers);
            list.addKeyClicks(typed);
            return list;
        };
        // A caret at 10 is behind the last letter of "Ana O'Neil", so Shift+Home selects the whole
        // name.
        QTest::newRow("Shift+Home and type over the selection")
            << QByteArray("DBEditNomeAluno") << "NomeAluno" << 10 << ""
            << keys({{Qt::Key_Home, Qt::ShiftModifier}}, "Bia") << "Bia";
        QTest::newRow("click in the middle and type")
            << QByteArray("DBEditNomeAluno") << "NomeAluno" << 3 << "" << keys({}, "X") << "AnaX O'Neil";
        // Position 3 is behind "Ana": Backspace takes the "a", while Delete in the next row takes
        // the space.
        QTest::newRow("Backspace in the middle")
            << QByteArray("DBEditNomeAluno") << "NomeAluno" << 3 << ""
            << keys({{Qt::Key_Backspace, Qt::NoModifier}}) << "An O'Neil";
        QTest::newRow("Delete in the middle") << QByteArray("DBEditNomeAluno") << "NomeAluno" << 3 << ""
                                              << keys({{Qt::Key_Delete, Qt::NoModifier}}) << "AnaO'Neil";
        QTest::newRow("Ctrl+V at the caret")
            << QByteArray("DBEditNomeAluno") << "NomeAluno" << 3 << "-Maria"
            << keys({{Qt::Key_V, Qt::ControlModifier}}) << "Ana-Maria O'Neil";
        QTest::newRow("Shift+End and Ctrl+X")
            << QByteArray("DBEditNomeAluno") << "NomeAluno" << 3 << ""
            << keys({{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_X, Qt::ControlModifier}}) << "Ana";
        // The box already holds 30 letters. "Preta" fits only if the selected text is removed
        // before the length is checked.
        QTest::newRow("full box, select all and type")
            << QByteArray("DBEdit3") << "FaixaAluno" << 5 << ""
            << keys({{Qt::Key_A, Qt::ControlModifier}}, "Preta") << "Preta";
        // The stored 52.5 is replaced as a whole; typed without the selection, "61,5" would be
        // mixed with the old digits.
        QTest::newRow("number box, select all and type")
            << QByteArray("DBEditPesoAluno") << "PesoAluno" << 2 << ""
            << keys({{Qt::Key_A, Qt::ControlModifier}}, "61,5") << "61,5";
    }
    void browsingBoxTakesTheChangeWhereTheUserMadeIt()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, field);
        QFETCH(int, clickAfter);
        QFETCH(QString, clipboard);
        QFETCH(QTestEventList, keys);
        QFETCH(QString, expected);
        addAna();
        start();
        open(student());
        if (!clipboard.isEmpty())
            QGuiApplication::clipboard()->setText(clipboard);
        TDBEdit *edit = box(student(), control.constData());
        clickInto(edit, clickAfter);
        // Clicking alone must not start an edit, or the record would be held in Edit by somebody
        // just looking at it.
        QCOMPARE(table(student())->state(), TTable::State::Browse);
        keys.simulate(edit);
        // The first changing key has started the edit and has also been applied, at the caret or
        // over the selection.
        QCOMPARE(edit->text(), expected);
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        tabOut();
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        QCOMPARE(box(student(), control.constData())->text(), expected);
        // The weight is stored as a number, whose text form would be "61.5" and not the shown
        // "61,5", so it is compared as a number.
        if (field == u"PesoAluno")
            QCOMPARE(m_db->rows(QStringLiteral("Alunos.DB")).value(0).value(field), QVariant(61.5));
        else
            QCOMPARE(stored(field), expected);
    }

    void contextMenuPasteInBrowseStateStartsEditAtTheCaret_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("selectToEnd");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name box, right click")
            << QByteArray("DBEditNomeAluno") << "NomeAluno" << false << "Ana-Maria O'Neil";
        QTest::newRow("name box over a selection, right click")
            << QByteArray("DBEditNomeAluno") << "NomeAluno" << true << "Ana-Maria";
        QTest::newRow("state box, right click")
            << QByteArray("DBComboBoxUFAluno") << "UF" << false << "GO-Maria";
    }
    void contextMenuPasteInBrowseStateStartsEditAtTheCaret()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, field);
        QFETCH(bool, selectToEnd);
        QFETCH(QString, expected);
        addAna();
        start();
        open(student());
        QGuiApplication::clipboard()->setText(QStringLiteral("-Maria"));
        QWidget *widget = box<QWidget>(student(), control.constData());
        auto *combo = qobject_cast<TDBComboBox *>(widget);
        // The line edit is where the caret and text are, while focus belongs to the combo box
        // around it. Both pointers are needed further down.
        QLineEdit *edit = combo ? combo->lineEdit() : static_cast<QLineEdit *>(widget);
        // Behind "GO" in the state box and behind "Ana" in the name box.
        clickInto(edit, combo ? 2 : 3);
        // Selects from the caret to the end, so the paste has to replace " O'Neil" and leave
        // "Ana-Maria".
        if (selectToEnd)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
        QMenu *menu = openContextMenu(edit);
        QVERIFY(menu);
        // Found by the object name that Qt gives the paste entry of a line edit's standard menu.
        QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        // In Browse state the entry has to be enabled already, since it is the paste itself that
        // starts the edit.
        QVERIFY(paste && paste->isEnabled());
        QCOMPARE(paste->text(), QStringLiteral("&Paste\tCtrl+V"));
        // The entry is clicked inside the open menu and not triggered from code, so the menu
        // closes as it does for a person.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(edit->text(), expected);
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        reactivate(student());
        // Puts the focus back into the control after the menu, because tabOut() starts from
        // whatever widget has it.
        widget->setFocus(Qt::MouseFocusReason);
        tabOut();
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        // The expected text is cut to the length of the field, 20 for the state and 50 for the
        // name. The longest text here has 16 characters, so nothing is cut at present.
        QCOMPARE(stored(field), expected.left(field == u"UF" ? 20 : 50));
    }

    // Covers changes that come without an ordinary key press: text from an input method, a drop,
    // and a choice from the list.
    void otherWaysOfChangingInBrowseStateStartEditFirst_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("expected");
        QTest::newRow("input-method commit at the caret") << QByteArray("DBEditNomeAluno") << "NomeAluno"
                                                          << "input method"
                                                          << "Anaé O'Neil";
        QTest::newRow("text dropped at the caret") << QByteArray("DBEditNomeAluno") << "NomeAluno"
                                                   << "drop"
                                                   << "Ana-Maria O'Neil";
        QTest::newRow("state chosen from the open list") << QByteArray("DBComboBoxUFResponsavel") << "Resp_UF"
                                                         << "list"
                                                         << "MT";
    }
    void otherWaysOfChangingInBrowseStateStartEditFirst()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, field);
        QFETCH(QString, way);
        QFETCH(QString, expected);
        addAna();
        start();
        open(student());
        QWidget *widget = box<QWidget>(student(), control.constData());
        auto *combo = qobject_cast<TDBComboBox *>(widget);
        QLineEdit *edit = combo ? combo->lineEdit() : static_cast<QLineEdit *>(widget);
        clickInto(edit, combo ? 2 : 3);
        if (way == u"input method") {
            // Sends finished text without any key event, as an input method does, so a check made
            // only on key presses would miss it.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("é"));
            QApplication::sendEvent(QApplication::focusWidget(), &commit);
        } else if (way == u"drop") {
            QMimeData dragged;
            dragged.setText(QStringLiteral("-Maria"));
            // The drop lands where it is aimed, so aiming at the caret's rectangle puts "-Maria"
            // right behind "Ana".
            const QPoint place = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            // A drop is preceded by a drag entering the widget, which is how the widget gets to
            // accept the data.
            QDragEnterEvent enter(place, Qt::CopyAction, &dragged, Qt::LeftButton, {});
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(QPointF(place), Qt::CopyAction, &dragged, Qt::LeftButton, {});
            QApplication::sendEvent(edit, &drop);
        } else {
            // F4 opens the list of a combo box and Return takes the marked entry. Both the opening
            // and the closing are waited for, as the popup may need a moment.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
            QTRY_VERIFY(combo->view()->isVisible());
            QTest::keyClick(combo->view(), Qt::Key_Return);
            QTRY_VERIFY(!combo->view()->isVisible());
        }
        QCOMPARE(edit->text(), expected);
        // The change has to be made while the table is in Edit, whichever way it came.
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        reactivate(student());
        widget->setFocus(Qt::MouseFocusReason);
        tabOut();
        QCOMPARE(press(student(), "BitBtnSalvar").text, savedText);
        QCOMPARE(stored(field), expected);
    }

    void altLetterNeverTypesAndReachesTheWindow_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Alt+X in the weight box") << QByteArray("DBEditPesoAluno") << false << Qt::Key_X;
        QTest::newRow("Alt+C over a selected name") << QByteArray("DBEditNomeAluno") << true << Qt::Key_C;
        QTest::newRow("Alt+M in the state box") << QByteArray("DBComboBoxUFAluno") << false << Qt::Key_M;
    }
    void altLetterNeverTypesAndReachesTheWindow()
    {
        QFETCH(QByteArray, control);
        QFETCH(bool, selectAll);
        QFETCH(Qt::Key, key);
        addAna();
        start();
        open(student());
        // An access key of the window, as a button with an "&" in its caption would have.
        QAction accessKey(student());
        // The letter is taken from the row, so the shortcut always meets the key sent below.
        accessKey.setShortcut(QKeySequence(Qt::ALT | key));
        student()->addAction(&accessKey);
        QSignalSpy used(&accessKey, &QAction::triggered);
        QWidget *widget = box<QWidget>(student(), control.constData());
        auto *combo = qobject_cast<TDBComboBox *>(widget);
        QLineEdit *edit = combo ? combo->lineEdit() : static_cast<QLineEdit *>(widget);
        // Compared at the end: the text must be unchanged whether or not a shortcut took the key.
        const QString before = edit->text();
        QTest::mouseClick(edit, Qt::LeftButton);
        // With text selected, a letter that got through would wipe out the name and not merely add
        // to it.
        if (selectAll)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        // The key passed the focused box and reached the window's action exactly once.
        QCOMPARE(used.count(), 1);
        // Without an access key on that letter the key still types nothing.
        student()->removeAction(&accessKey);
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        // Ctrl together with Alt is tried as well, because it is a different combination that a
        // box could take for text.
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier | Qt::ControlModifier);
        QCOMPARE(edit->text(), before);
        // No edit may have been started either, since nothing was changed.
        QCOMPARE(table(student())->state(), TTable::State::Browse);
        tabOut();
    }

    void typingIntoAStateBoxInBrowseStateStartsEdit_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("savedValue");
        for (const char *control : {"DBComboBoxUFAluno", "DBComboBoxUFResponsavel"}) {
            // Comparing with a string_view compares the characters; two const char pointers would
            // be compared as addresses.
            const QString field = control == std::string_view("DBComboBoxUFAluno") ? "UF" : "Resp_UF";
            // The third value tells how the box is left: "Tab", "Esc", or the name of a bar button
            // to press. Only Esc is expected to bring back the stored "GO".
            QTest::addRow("%s, Tab", control) << QByteArray(control) << field << "Tab"
                                              << "MT";
            QTest::addRow("%s, Esc", control) << QByteArray(control) << field << "Esc"
                                              << "GO";
            QTest::addRow("%s, Sair", control) << QByteArray(control) << field << "BitBtn2"
                                               << "MT";
            QTest::addRow("%s, Avançar", control) << QByteArray(control) << field << "BitBtn3"
                                                  << "MT";
        }
    }
    void typingIntoAStateBoxInBrowseStateStartsEdit()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, field);
        QFETCH(QString, finish);
        QFETCH(QString, savedValue);
        addAna();
        start();
        open(student());
        auto *combo = box<TDBComboBox>(student(), control.constData());
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        QVERIFY(combo->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        // End followed by Shift+Home selects the whole "GO", wherever the click put the caret.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("M"));
        QCOMPARE(combo->currentText(), QStringLiteral("MT")); // completed from the list
        // The completed text counts as a change by the person, so the single letter is enough to
        // start the edit.
        QCOMPARE(table(student())->state(), TTable::State::Edit);
        if (finish == u"Tab") {
            tabOut();
        } else if (finish == u"Esc") {
            // Esc takes the typed state back, and the box can then be left without a complaint.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(combo->currentText(), QStringLiteral("GO"));
            tabOut();
        } else {
            const test::SeenBox seen = press(student(), finish.toLatin1().constData());
            QVERIFY2(!seen.seen, qPrintable(seen.text));
            // "Sair" hides the window with the edit pending, so it has to be shown again before
            // Salvar can be clicked.
            if (!student()->isVisible())
                open(student());
        }
        // The box that follows is not compared, because it depends on the way taken: after the
        // step forward the record is already posted and Salvar finds nothing to save. What counts
        // is the stored value.
        press(student(), "BitBtnSalvar");
        QCOMPARE(stored(field), savedValue);
    }

    void changeIsDroppedWhenEditStateCannotBeHad_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name box") << QByteArray("DBEditNomeAluno") << "Bia"
                                  << "Ana O'Neil";
        QTest::newRow("state box") << QByteArray("DBComboBoxUFAluno") << "M"
                                   << "GO";
    }
    void changeIsDroppedWhenEditStateCannotBeHad()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        addAna();
        // Takes the write permission away before start(), so that the table is opened read-only.
        QVERIFY(QFile::setPermissions(m_db->filePath(QStringLiteral("Alunos.DB")),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        start();
        open(student());
        QWidget *widget = box<QWidget>(student(), control.constData());
        auto *combo = qobject_cast<TDBComboBox *>(widget);
        QLineEdit *edit = combo ? combo->lineEdit() : static_cast<QLineEdit *>(widget);
        QTest::mouseClick(edit, Qt::LeftButton);
        // Selects the text in front of the caret, so a letter that got through would remove part
        // of the shown value as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ShiftModifier);
        BoxAnswerer answerer;
        // Only the first letter of the typed text is sent: the edit is refused at that key, and
        // one box is enough.
        QTest::keyClick(QApplication::focusWidget(), typed.at(0).toLatin1());
        QCOMPARE(answerer.box().text, QStringLiteral("TableAlunos: Cannot modify a read-only dataset."));
        reactivate(student());
        // Neither the letter nor the removal of the selection may have taken effect.
        QCOMPARE(edit->text(), shown);
        QCOMPARE(table(student())->state(), TTable::State::Browse);
        widget->setFocus(Qt::MouseFocusReason);
        // Leaving the box must not bring a second error, as there is no change left to hand over.
        tabOut();
    }

    void groupBoxesAreNamedByTheirOwnCaptions()
    {
        start();
        for (TForm *window : {student(), instructor()}) {
            const auto groups = window->findChildren<TGroupBox *>();
            // Without this check a window with no group boxes would pass, the loop having nothing
            // to do.
            QVERIFY(!groups.isEmpty());
            for (TGroupBox *group : groups) {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(group);
                QCOMPARE(accessible->role(), QAccessible::Grouping);
                // Captions may carry spaces around the text for looks, so they are trimmed before
                // the comparison with the spoken name.
                QCOMPARE(accessible->text(QAccessible::Name), group->caption().trimmed());
            }
        }
    }

    void tabOrderRunsBarFirstThenGroupByGroup()
    {
        start();
        open(student());
        // Starts and ends with the same button: the last Tab has to wrap round from the last box
        // to the bar.
        const QStringList expected = {"BitBtn1",
                                      "BitBtn2",
                                      "BitBtn3",
                                      "BitBtn4",
                                      "BitBtn5",
                                      "BitBtn6",
                                      "BitBtnSalvar",
                                      "DBEditCodigoAluno",
                                      "DBEditNomeAluno",
                                      "DBEditSexoAluno",
                                      "DBEditPesoAluno",
                                      "DBEditAlturaAluno",
                                      "DBEditDatainicioAluno",
                                      "DBEditEmailAluno",
                                      "DBEditFone",
                                      "DBEdit1",
                                      "DBEdit3",
                                      "DBEditCidadeAluno",
                                      "DBEditBairroAluno",
                                      "DBComboBoxUFAluno",
                                      "DBEditLograduraAluno",
                                      "DBEditNumeroAluno",
                                      "DBEditCEPAluno",
                                      "DBEditComplemento",
                                      "DBEditNomeResponsavel",
                                      "DBEditSexoResponsavel",
                                      "DBEditParentesco",
                                      "DBEditRGResponsavel",
                                      "DBEditCPFResponsavel",
                                      "DBEdit2",
                                      "DBEditFoneResponsavel",
                                      "DBEdit4",
                                      "DBEditCidadeResponsavel",
                                      "DBEditCepResponsavel",
                                      "DBComboBoxUFResponsavel",
                                      "DBEdit6",
                                      "DBEdit7",
                                      "DBEdit8",
                                      "DBEdit9",
                                      "BitBtn1"};
        // The first entry is whatever has the focus on opening, so the list also checks where the
        // window starts.
        QStringList seen = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            // The focus may be on an inner widget without a name of its own, so the nearest named
            // parent is recorded instead.
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentWidget();
            // If the focus is lost, an empty name is recorded. The comparison below then shows the
            // place, and the loop does not stop on a null pointer here.
            seen.append(focused ? focused->objectName() : QString());
        }
        QCOMPARE(seen, expected);
    }

    void instructorTabOrderGoesDownToPhoneAndBackUp()
    {
        start();
        open(instructor());
        // Unlike the student window, this one opens in the code box and reaches the bar after the
        // last edit box, then wraps round to the code box.
        const QStringList expected = {"DBEditCodigoInstrutor",
                                      "DBEditNomeinstrutor",
                                      "DBEditFaixa",
                                      "DBEditDan",
                                      "DBEditFone",
                                      "DBEditModalidade",
                                      "DBEditCiade",
                                      "DBEditCep",
                                      "DBEditUF",
                                      "DBEditRua",
                                      "DBEditNumero",
                                      "BitBtn1",
                                      "BitBtn2",
                                      "BitBtn3",
                                      "BitBtn4",
                                      "BitBtn5",
                                      "BitBtn6",
                                      "BitBtnSalvar",
                                      "DBEditCodigoInstrutor"};
        QStringList seen = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The stops here are plain edit boxes and buttons that carry their own names, so no
            // climbing to a parent is needed.
            seen.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(seen, expected);
    }

    void everyBoxIsNamedByItsLabel()
    {
        start();
        for (TForm *window : {student(), instructor()}) {
            int boxes = 0;
            for (QLabel *label : window->findChildren<QLabel *>()) {
                QWidget *buddy = label->buddy();
                // Labels without a buddy name no box and are not counted.
                if (!buddy)
                    continue;
                ++boxes;
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(buddy);
                QCOMPARE(accessible->text(QAccessible::Name), label->text().trimmed());
            }
            // The count keeps the test from passing when labels lose their buddies. It equals the
            // number of edit and combo boxes in the two tab orders, 32 and 11.
            QCOMPARE(boxes, window == student() ? 32 : 11);
        }
    }

    void enlargingKeepsBarAtBottomAndBoxesInPlace()
    {
        start();
        open(student());
        auto *bar = student()->component<TPanel>(QStringLiteral("Panel1"));
        auto *outer = student()->component<TGroupBox>(QStringLiteral("GroupBox1"));
        auto *sair = student()->component<TBitBtn>(QStringLiteral("BitBtn2"));
        auto *picture = student()->component<TImage>(QStringLiteral("Image1"));
        QCOMPARE(bar->geometry(), QRect(0, 568, 1075, 38));
        QCOMPARE(outer->geometry(), QRect(0, 0, 1075, 568));
        // Remembered before the resize and compared afterwards, so the position itself needs no
        // fixed numbers.
        const QRect code = box(student(), "DBEditCodigoAluno")->geometry();
        student()->resize(1200, 700);
        // The layout follows the resize through the event loop, so the new size is waited for
        // before the parts are measured.
        QTRY_COMPARE(student()->clientArea()->size(), QSize(1200, 700));
        // The bar keeps its height of 38 and moves to 700 - 38 = 662, over the full width; the
        // outer group box takes the 662 pixels above it.
        QCOMPARE(bar->geometry(), QRect(0, 662, 1200, 38));
        QCOMPARE(outer->geometry(), QRect(0, 0, 1200, 662));
        // The controls inside do not stretch or move with the window: the button keeps its place
        // on the bar and the picture its width of 1075.
        QCOMPARE(sair->geometry(), QRect(1007, 2, 64, 31));
        QCOMPARE(picture->geometry(), QRect(1, 0, 1075, 37));
        QCOMPARE(box(student(), "DBEditCodigoAluno")->geometry(), code);

        open(instructor());
        auto *instructorBar = instructor()->component<TPanel>(QStringLiteral("Panel1"));
        // This bar leaves 2 pixels free at the left and lies within the group box, whose height
        // checked below is 289 + 38 + 2 = 329.
        QCOMPARE(instructorBar->geometry(), QRect(2, 289, 1065, 38));
        instructor()->resize(1269, 400);
        QTRY_COMPARE(instructor()->clientArea()->width(), 1269);
        QCOMPARE(instructor()->component<TGroupBox>(QStringLiteral("GroupBox1"))->geometry(),
                 QRect(0, 0, 1269, 329));
        // Only the width grows: 1269 less 2 pixels on either side gives 1265. The greater window
        // height does not move this bar, in contrast to the one in the student window.
        QCOMPARE(instructorBar->geometry(), QRect(2, 289, 1265, 38));
    }
};

// The generated moc code is included after the class because Q_OBJECT is used in a .cpp file and
// that code needs the complete class definition.
TIVELMAR_TEST_MAIN(TestForms)
#include "tst_forms.moc"
