// The registration windows' find box (Localizar) and record keys, and how they show codes with
// their digits, on real table files and the real windows, driven by the keyboard.

#include "app/startup.h"
#include "boxanswerer.h"
#include "data/ttable.h"
#include "dbcontrols/tdbedit.h"
#include "forms/findbox.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "windowdriving.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::TestDatabase;

namespace {

// Codes and names of the student fixture, in the table's order.
const QList<std::pair<int, QString>> students{
    {1, QStringLiteral("Aurora Lima")},      {2, QStringLiteral("Conceição Ávila Brandão")},
    {3, QStringLiteral("José Élio Santos")}, {4, QStringLiteral("MARIA DA CONCEIÇÃO")},
    {5, QStringLiteral("Zeca Pagodinho")},   {6, QStringLiteral("Ana 42")},
};

// The order matters: table() uses the value as an index into its array of names.
enum class Window { Student, Instructor, Attendance };

/// Types text as a keyboard does, also letters with accents (which QTest::keyClicks cannot).
void type(QWidget *widget, const QString &text)
{
    // Characters below 0x80 go as ordinary key clicks. Others are sent as an event that carries
    // the text with no known key code, as "É" would be.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Each test calls start(), which fills the tables, makes the windows and shows one of them; find()
// then does what a user would do at the keyboard.
class TestFindBox : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // After m_db, so that the windows are destroyed first, as cleanup() also does.
    std::unique_ptr<WindowSet> m_windows;

    // Read at each call, since the form pointers are set anew when the windows are made.
    // Attendance leaves the switch and takes the last return, so every path returns a form.
    TForm *window(Window which) const
    {
        switch (which) {
        case Window::Student:
            return FormCadastroAluno;
        case Window::Instructor:
            return FormCadastroInstrutor;
        case Window::Attendance:
            break;
        }
        return FormPresenca;
    }
    TTable *table(Window which) const
    {
        // In the order of Window: Instructor is 1 and gives "TableInstrutor".
        static const char *names[] = {"TableAlunos", "TableInstrutor", "TablePresenca"};
        return window(which)->component<TTable>(QString::fromLatin1(names[int(which)]));
    }
    // Reads the table's current record, not a control, so it shows where the find landed in all
    // three windows.
    QString shownName(Window which) const
    {
        return table(which)
            ->fieldByName(which == Window::Instructor ? QStringLiteral("NomeInstrutor")
                                                      : QStringLiteral("NomeAluno"))
            ->displayText();
    }
    TDBEdit *box(Window which, const char *name) const
    {
        return window(which)->component<TDBEdit>(QString::fromLatin1(name));
    }

    // The same six names go into all three tables, so one set of expected results serves every
    // window. Attendance rows get no code, and the tests by code leave that window out.
    void fill()
    {
        for (const auto &[code, name] : students) {
            m_db->addRow(QStringLiteral("Alunos.DB"), {{"CodigoAluno", double(code)}, {"NomeAluno", name}});
            m_db->addRow(QStringLiteral("Instrutores.DB"),
                         {{"CodigoInstrutor", double(code)}, {"NomeInstrutor", name}});
            m_db->addRow(QStringLiteral("Presenca.DB"),
                         {{"NomeAluno", name}, {"Mes", QStringLiteral("Maio")}});
        }
    }
    // QVERIFY returns from this helper alone; a test goes on after a failure here.
    void start(Window which)
    {
        fill();
        test::makeWindows(m_windows);
        TForm *shown = window(which);
        QVERIFY(test::showActive(shown));
    }
    /// The find box's text box, found as assistive technology finds it: by its name.
    QLineEdit *findText(Window which) const
    {
        // Null when no text box has that name. A renamed box fails the tests, which also guards
        // the name a screen reader reads.
        for (QLineEdit *edit : window(which)->findChildren<QLineEdit *>())
            if (edit->accessibleName() == u"Localizar")
                return edit;
        return nullptr;
    }
    FindBox *findBox(Window which) const { return window(which)->findChild<FindBox *>(); }
    /// Ctrl+F, the text typed over what the box held, Enter.
    void find(Window which, const QString &text)
    {
        // Sent to whatever has the focus, as the shortcut has to work from any control of the
        // window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit *edit = findText(which);
        QVERIFY(edit && edit->isVisible());
        QVERIFY(edit->hasFocus());
        // No clearing first: opening the box selects its old text, so typing replaces it.
        type(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    /// The windows with the full record bar, as rows of a data table.
    static void fullBarWindows()
    {
        QTest::addColumn<Window>("which");
        QTest::newRow("student") << Window::Student;
        QTest::newRow("instructor") << Window::Instructor;
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup()
    {
        m_windows.reset();
        m_db.reset();
    }

    // Three name searches are made for each window; the code searches and the number inside a name
    // are added for the windows named in their rows.
    void findGoesToTheNameOrCode_data()
    {
        QTest::addColumn<Window>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        const auto rows = [](const char *window, Window which) {
            // Codes start at 1 and the list at 0, so name(2) is "Conceição Ávila Brandão".
            const auto name = [](int code) { return students.at(code - 1).second; };
            const QByteArray w(window);
            // Two words are typed because "conceicao" alone also fits record 4, "MARIA DA
            // CONCEIÇÃO".
            QTest::newRow(QByteArray(w + ": accents and case aside").constData())
                << which << QStringLiteral("conceicao avila") << name(2);
            QTest::newRow(QByteArray(w + ": capitals with accents").constData())
                << which << QStringLiteral("ÉLIO") << name(3);
            QTest::newRow(QByteArray(w + ": inside the name").constData())
                << which << QStringLiteral("pagod") << name(5);
        };
        rows("student", Window::Student);
        rows("instructor", Window::Instructor);
        rows("attendance", Window::Attendance);
        QTest::newRow("student: a typed number is a code")
            << Window::Student << QStringLiteral("5") << students.at(4).second;
        QTest::newRow("instructor: a typed number is a code")
            << Window::Instructor << QStringLiteral("3") << students.at(2).second;
        // No student has the code 42, so the number is looked for in the names and finds "Ana 42",
        // at index 5.
        QTest::newRow("student: or part of a name")
            << Window::Student << QStringLiteral("42") << students.at(5).second;
    }
    void findGoesToTheNameOrCode()
    {
        QFETCH(Window, which);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        start(which);
        // Present so that an unexpected message box is closed and its text reported, instead of
        // holding up the test.
        BoxAnswerer boxes;
        find(which, typed);
        QCOMPARE(shownName(which), found);
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));
        QCOMPARE(findBox(which)->statusText(), QString());
        QVERIFY(findText(which)->hasFocus()); // ready for the next Enter
        if (which == Window::Student)
            QCOMPARE(box(which, "DBEditNomeAluno")->text(), found); // the window shows the record
    }

    // "conceição" fits records 2 and 4. Starting on 1, the find goes to 2, Enter to 4, and F3
    // passes the end and comes back to 2.
    void enterAgainAndF3GoOnAndWrapAround()
    {
        start(Window::Student);
        find(Window::Student, QStringLiteral("conceição"));
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(), QStringLiteral("2"));
        QTest::keyClick(findText(Window::Student), Qt::Key_Return);
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(), QStringLiteral("4"));
        QTest::keyClick(findText(Window::Student), Qt::Key_F3);
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(),
                 QStringLiteral("2")); // from the start again
        // A name only the current record holds is found again where it is.
        QTest::keyClick(findText(Window::Student), Qt::Key_A, Qt::ControlModifier);
        // Only record 2 fits and it is current already, so the search has to go all the way round
        // and count the current record as well.
        type(findText(Window::Student), QStringLiteral("brandao"));
        QTest::keyClick(findText(Window::Student), Qt::Key_Return);
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(), QStringLiteral("2"));
    }

    void notFoundSaysSoInTheBoxAndStays()
    {
        start(Window::Student);
        // Moves to record 2 first: a failed find that jumped back to record 1 would otherwise look
        // like one that stayed.
        table(Window::Student)->next();
        BoxAnswerer boxes;
        find(Window::Student, QStringLiteral("xavier"));
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));
        QCOMPARE(findBox(Window::Student)->statusText(), QStringLiteral("Nenhum registro encontrado"));
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(), QStringLiteral("2"));
        // A screen reader reads the line as the text box's description.
        const auto described = [&] {
            // Asks afresh at each call, so the text compared is the one in force at that moment.
            return QAccessible::queryAccessibleInterface(findText(Window::Student))
                ->text(QAccessible::Description);
        };
        QCOMPARE(described(), QStringLiteral("Nenhum registro encontrado"));
        // The next find that succeeds takes the line away.
        QTest::keyClick(findText(Window::Student), Qt::Key_A, Qt::ControlModifier);
        type(findText(Window::Student), QStringLiteral("zeca"));
        QTest::keyClick(findText(Window::Student), Qt::Key_Return);
        QCOMPARE(findBox(Window::Student)->statusText(), QString());
        QVERIFY(!described().contains(QStringLiteral("Nenhum registro encontrado")));
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(), QStringLiteral("5"));
    }

    void escapeClosesAndGivesTheFocusBack()
    {
        start(Window::Student);
        TDBEdit *name = box(Window::Student, "DBEditNomeAluno");
        QTest::mouseClick(name, Qt::LeftButton);
        QVERIFY(name->hasFocus());
        // Kept from before the box opens and compared after it closes.
        const QRect nameGeometry = name->geometry();
        find(Window::Student, QStringLiteral("zeca"));
        QTest::keyClick(findText(Window::Student), Qt::Key_Escape);
        QVERIFY(!findText(Window::Student)->isVisible());
        QVERIFY(name->hasFocus());
        QCOMPARE(name->geometry(), nameGeometry); // nothing of the window moved
        // Escape closes the box but does not undo the find: the window still shows Zeca's record.
        QCOMPARE(name->text(), students.at(4).second);
        // Ctrl+F again opens it with the last text selected, typed over at once.
        QTest::keyClick(name, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(findText(Window::Student)->hasFocus());
        QCOMPARE(findText(Window::Student)->selectedText(), QStringLiteral("zeca"));
    }

    void theOpenBoxCoversNoLabelOrBox_data()
    {
        QTest::addColumn<Window>("which");
        QTest::newRow("student") << Window::Student;
        QTest::newRow("instructor") << Window::Instructor;
        QTest::newRow("attendance") << Window::Attendance;
    }
    void theOpenBoxCoversNoLabelOrBox()
    {
        QFETCH(Window, which);
        start(which);
        TForm *shown = window(which);
        // Taken before the box opens, as the measure for both the open and the closed state.
        const QSize client = shown->clientArea()->size();
        // A text that is not found brings up the status line, so the box is measured with that
        // line showing.
        find(which, QStringLiteral("xavier")); // the answer's line shows too
        QCOMPARE(findBox(which)->statusText(), FindBox::notFoundMessage);
        // Widgets at different depths have different origins; mapping both to the window makes
        // their rectangles comparable.
        const auto inWindow = [shown](const QWidget *widget) {
            return QRect(widget->mapTo(shown, QPoint()), widget->size());
        };
        const QRect findArea = inWindow(findBox(which));
        QVERIFY(shown->rect().contains(findArea));
        int controls = 0;
        for (QWidget *control : shown->clientArea()->findChildren<QWidget *>()) {
            const bool labelOrBox = qobject_cast<QLabel *>(control) || qobject_cast<QLineEdit *>(control) ||
                                    qobject_cast<QComboBox *>(control) ||
                                    qobject_cast<QAbstractButton *>(control);
            // Hidden controls cover nothing, and the find box's own children naturally lie inside
            // its area.
            if (!labelOrBox || !control->isVisible() || findBox(which)->isAncestorOf(control))
                continue;
            ++controls;
            QVERIFY2(!findArea.intersects(inWindow(control)), qPrintable(control->objectName()));
        }
        // Without this a loop that skipped every control would pass without having compared
        // anything.
        QVERIFY(controls > 10);
        // The window grew by the strip: its controls keep their room, and get it back when it closes.
        QCOMPARE(shown->clientArea()->size(), client);
        QTest::keyClick(findText(which), Qt::Key_Escape);
        // Retried, because the window may take its old size only after some events have been
        // handled.
        QTRY_COMPARE(shown->clientArea()->size(), client);
        QCOMPARE(shown->height(), client.height());
    }

    void theBoxIsOutOfTheTabOrder()
    {
        start(Window::Instructor);
        find(Window::Instructor, QStringLiteral("aurora"));
        TDBEdit *code = box(Window::Instructor, "DBEditCodigoInstrutor");
        QTest::mouseClick(code, Qt::LeftButton);
        // The box stays open meanwhile, and the check follows every Tab, so one stop in it is
        // enough to fail.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!findText(Window::Instructor)->hasFocus());
        }
    }

    void aPendingEditIsSettledBeforeTheFind_data() { fullBarWindows(); }
    // Moving to another record must first post what was typed, or the change would be lost or land
    // on the wrong record.
    void aPendingEditIsSettledBeforeTheFind()
    {
        QFETCH(Window, which);
        start(which);
        // The two component names differ in case, "Aluno" and "instrutor"; they are looked up as
        // written.
        TDBEdit *name = box(which, which == Window::Student ? "DBEditNomeAluno" : "DBEditNomeinstrutor");
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_End);
        type(name, QStringLiteral(" Neta"));
        // Confirms that an edit is really pending; otherwise the rest would prove nothing.
        QCOMPARE(table(which)->state(), TTable::State::Edit);
        find(which, QStringLiteral("zeca"));
        QCOMPARE(table(which)->state(), TTable::State::Browse);
        QCOMPARE(shownName(which), students.at(4).second);
        const QString file =
            which == Window::Student ? QStringLiteral("Alunos.DB") : QStringLiteral("Instrutores.DB");
        const QString column =
            which == Window::Student ? QStringLiteral("NomeAluno") : QStringLiteral("NomeInstrutor");
        // Read from the file, where record 1 is at index 0. value(0) gives an empty row for an
        // empty table, so the comparison fails instead of asserting.
        QCOMPARE(m_db->rows(file).value(0).value(column).toString(), QStringLiteral("Aurora Lima Neta"));
    }

    void aPendingInsertIsPostedAndCanBeFound()
    {
        start(Window::Student);
        // This button starts a new record, as the state checked next confirms.
        QTest::mouseClick(window(Window::Student)->component<QWidget>(QStringLiteral("BitBtn4")),
                          Qt::LeftButton);
        QCOMPARE(table(Window::Student)->state(), TTable::State::Insert);
        type(box(Window::Student, "DBEditCodigoAluno"), QStringLiteral("77"));
        // Tab leaves the code box so that its text is taken over before the name is typed.
        QTest::keyClick(box(Window::Student, "DBEditCodigoAluno"), Qt::Key_Tab);
        type(box(Window::Student, "DBEditNomeAluno"), QStringLiteral("Íris Nova"));
        find(Window::Student, QStringLiteral("iris"));
        QCOMPARE(table(Window::Student)->state(), TTable::State::Browse);
        // Six from the fixture and the new one make 7. The find then lands on that record, typed
        // without its accent.
        QCOMPARE(m_db->rowCount(QStringLiteral("Alunos.DB")), int(students.size()) + 1);
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(), QStringLiteral("77"));
        QCOMPARE(box(Window::Student, "DBEditNomeAluno")->text(), QStringLiteral("Íris Nova"));
    }

    void refusedPendingTextKeepsTheBoxClosed()
    {
        start(Window::Student);
        TDBEdit *weight = box(Window::Student, "DBEditPesoAluno");
        QTest::mouseClick(weight, Qt::LeftButton);
        // Two commas cannot be read as one number, so the field refuses the text when Ctrl+F tries
        // to settle it. The find box must then stay closed, leaving the user with the text to
        // correct.
        type(weight, QStringLiteral("1,2,3"));
        BoxAnswerer boxes;
        QTest::keyClick(weight, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(boxes.answered());
        QCOMPARE(boxes.box().text, QStringLiteral("'1,2,3' is not a valid floating point value for field "
                                                  "'PesoAluno'"));
        QVERIFY(!findText(Window::Student)->isVisible());
    }

    void recordKeysStepAsTheBar_data() { fullBarWindows(); }
    void recordKeysStepAsTheBar()
    {
        QFETCH(Window, which);
        start(which);
        TDBEdit *code = box(which, which == Window::Student ? "DBEditCodigoAluno" : "DBEditCodigoInstrutor");
        TDBEdit *name = box(which, which == Window::Student ? "DBEditNomeAluno" : "DBEditNomeinstrutor");
        QTest::mouseClick(name, Qt::LeftButton);
        // Sent to the control that has the focus at that moment, because each step moves it to the
        // code box.
        const auto press = [](int key) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
        };
        press(Qt::Key_End);
        QCOMPARE(code->text(), QStringLiteral("6"));
        QVERIFY(code->hasFocus()); // as after every bar action
        press(Qt::Key_PageUp);
        QCOMPARE(code->text(), QStringLiteral("5"));
        press(Qt::Key_Home);
        QCOMPARE(code->text(), QStringLiteral("1"));
        press(Qt::Key_PageDown);
        QCOMPARE(code->text(), QStringLiteral("2"));
        // A pending edit is posted first.
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_End);
        type(name, QStringLiteral("!"));
        // The edit was made on record 2. The key posts it and steps to 3, and Ctrl+PageUp below
        // goes back to find the "!" kept at the end of the name.
        press(Qt::Key_PageDown);
        QCOMPARE(code->text(), QStringLiteral("3"));
        QCOMPARE(table(which)->state(), TTable::State::Browse);
        press(Qt::Key_PageUp);
        QCOMPARE(name->text(), students.at(1).second + u'!');
    }

    void codesShowTheirDigits()
    {
        // Stored as numbers, the codes lose their leading zeros: 1310100 has seven digits and is
        // shown with eight, 1234567890 has ten and is shown with eleven.
        m_db->addRow(QStringLiteral("Alunos.DB"), {{"CodigoAluno", 1.0},
                                                   {"NomeAluno", QStringLiteral("Paulista")},
                                                   {"Cep", 1310100.0},
                                                   {"Resp_Cep", 4567000.0},
                                                   {"CPF_Responsavel", 1234567890.0},
                                                   {"Rg_Responsavel", 123456.0}});
        m_db->addRow(QStringLiteral("Instrutores.DB"), {{"CodigoInstrutor", 1.0}, {"Cep", 9010.0}});
        // The windows are made but not shown yet; the boxes already hold the first record's text.
        test::makeWindows(m_windows);
        QCOMPARE(box(Window::Student, "DBEditCEPAluno")->text(), QStringLiteral("01310100"));
        QCOMPARE(box(Window::Student, "DBEditCepResponsavel")->text(), QStringLiteral("04567000"));
        QCOMPARE(box(Window::Student, "DBEditCPFResponsavel")->text(), QStringLiteral("01234567890"));
        QCOMPARE(box(Window::Student, "DBEditRGResponsavel")->text(), QStringLiteral("123456")); // not a code
        QCOMPARE(box(Window::Student, "DBEditCodigoAluno")->text(), QStringLiteral("1"));
        QCOMPARE(box(Window::Instructor, "DBEditCep")->text(), QStringLiteral("00009010"));
        // Typed with its zero and its hyphen, stored as the number and shown with its zero.
        TForm *shown = window(Window::Student);
        QVERIFY(test::showActive(shown));
        TDBEdit *cep = box(Window::Student, "DBEditCEPAluno");
        QTest::mouseClick(cep, Qt::LeftButton);
        QTest::keyClick(cep, Qt::Key_A, Qt::ControlModifier);
        // The hyphen is dropped as it is typed, so the box shows 01001000. Tab then stores the
        // number 1001000, and the display puts the zero back.
        type(cep, QStringLiteral("01001-000"));
        QCOMPARE(cep->text(), QStringLiteral("01001000"));
        QTest::keyClick(cep, Qt::Key_Tab);
        QCOMPARE(table(Window::Student)->fieldByName(QStringLiteral("Cep"))->value(), QVariant(1001000.0));
        QCOMPARE(cep->text(), QStringLiteral("01001000"));
    }
};

TIVELMAR_TEST_MAIN(TestFindBox)
#include "tst_findbox.moc"
