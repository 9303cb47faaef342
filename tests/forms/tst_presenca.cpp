/*
 * Drives the attendance window with simulated clicks and keys and checks what becomes of an entry
 * on its way to the disk. A value can differ in three places, and the tests compare them one by
 * one: the text or button a control shows, the field of the window's table, and the row in the
 * database file. Tests put rows in the file, call start() to make the windows and open() to show
 * this one, then act through the small helpers at the top of the class. The order matters:
 * window() and what is built on it need start(), and the key helpers need a focused widget. init()
 * and cleanup() give a test its own database and windows, so no state passes from one test to the
 * next.
 */
#include "app/startup.h"
#include "boxanswerer.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/lookuplistmodel.h"
#include "dbcontrols/lookuppopup.h"
#include "dbcontrols/radiogroupbutton.h"
#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "dbcontrols/tdbradiogroup.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastropresenca.h"
#include "sideconnection.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "windowdriving.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::TestDatabase;

namespace {

// The table file that holds the entries. addEntry() and storedEntry() go to it directly, past the
// window's own table.
const QString attendance = QStringLiteral("Presenca.DB");

} // namespace

class TestPresenca : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so it is destroyed first even without cleanup(): the windows' tables
    // work on the files of that database.
    std::unique_ptr<WindowSet> m_windows;

    // Kept apart from open() so that a test can change the data, or ask a control something, while
    // the windows exist but are still hidden.
    void start() { test::makeWindows(m_windows); }
    // Reads the global pointer at every call instead of keeping a copy, because the windows are
    // made anew for the next test.
    TForm *window() const { return FormPresenca; }
    // Waits for the window to be active as well as visible; without an active window there is no
    // focus widget for key() and type() to send to.
    void open() { QVERIFY(test::showActive(window())); }
    TTable *table() const { return window()->component<TTable>(QStringLiteral("TablePresenca")); }
    TDBLookupComboBox *lookup(const char *name) const
    {
        return window()->component<TDBLookupComboBox>(QString::fromLatin1(name));
    }
    TDBLookupComboBox *studentBox() const { return lookup("DBLookupComboBoxAluno"); }
    TDBRadioGroup *weekdays() const
    {
        return window()->component<TDBRadioGroup>(QStringLiteral("DBRadioGroupDiaSemana"));
    }
    TDBComboBox *month() const { return window()->component<TDBComboBox>(QStringLiteral("DBComboBoxMes")); }
    // The value in the table's current record, which may still be unsaved. Compare it with
    // storedEntry() to tell a pending change from a saved one.
    QString fieldText(const char *field) const
    {
        return table()->fieldByName(QString::fromLatin1(field))->displayText();
    }
    // Reads the file's rows, counted from 0 in the order rows() gives them. An index past the end
    // yields an empty map, so a row that was not saved shows up as a failed comparison and not as
    // a crash.
    QVariantMap storedEntry(int at = 0) const { return m_db->rows(attendance).value(at); }
    void addStudents(const QStringList &names)
    {
        for (const QString &name : names)
            m_db->addRow(QStringLiteral("Alunos.DB"), {{"NomeAluno", name}});
    }
    // The modality is a QVariant so that a test can pass QVariant() for an instructor who has
    // none.
    void addInstructor(const QString &name, const QVariant &modality)
    {
        m_db->addRow(QStringLiteral("Instrutores.DB"), {{"NomeInstrutor", name}, {"Modalidade", modality}});
    }
    void addEntry(const QVariantMap &values) { m_db->addRow(attendance, values); }
    // Null while no window of the program is active, which is why open() and press() both see to
    // it that the window is active before keys follow.
    QWidget *focused() const { return QApplication::focusWidget(); }
    /// Sends a key to the widget that has the keyboard (the open list, when there is one).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }
    void type(const QString &text) { QTest::keyClicks(focused(), text); }
    // Returns null when the click leaves no visible list. Call it only while the list is closed: a
    // click on the box of an open list closes it.
    LookupPopup *openList(TDBLookupComboBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        if (!box->popup() || !box->popup()->isVisible())
            return nullptr;
        return box->popup();
    }
    // Covers just the rows the model has read so far. For a long list that is a part of the names,
    // so use it with short lists only.
    QStringList listTexts(LookupPopup *popup) const
    {
        QStringList texts;
        for (int i = 0; i < popup->view()->model()->rowCount(); ++i)
            texts.append(popup->view()->model()->index(i, 0).data().toString());
        return texts;
    }
    /// Clicks a weekday on its caption, as a person does.
    void click(QAbstractButton *button)
    {
        // Without a point mouseClick() aims at the middle of the widget; 30 pixels from the left
        // at half height is where the caption is.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, button->height() / 2));
    }
    // With no current row the index is invalid and the text is empty, which the test with an empty
    // student table relies on.
    QString selectedText(LookupPopup *popup) const { return popup->view()->currentIndex().data().toString(); }
    // Clicks a button of the window by its component name and returns what was seen of a message
    // box, so that a test can check that none came up. On return the window is active again if it
    // is still visible, and the test can go on typing.
    test::SeenBox press(const char *button)
    {
        // Must exist before the click: a modal box would otherwise wait for an answer inside
        // mouseClick() and the test would hang.
        BoxAnswerer answerer;
        QTest::mouseClick(window()->component<TBitBtn>(QString::fromLatin1(button)), Qt::LeftButton);
        // qFail() is called directly because QFAIL contains a plain return, which does not compile
        // in a function that returns a value. It records the failure and the function runs on.
        if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }))
            QTest::qFail("a box is still open after the click", __FILE__, __LINE__);
        // After a box has closed, the focus may not be back in the window. A window that the click
        // itself has hidden, as BitBtnSair does, is left alone.
        if (window()->isVisible() && !window()->isActiveWindow()) {
            window()->activateWindow();
            if (!QTest::qWaitForWindowActive(window()))
                QTest::qFail("the window did not become active again", __FILE__, __LINE__);
        }
        return answerer.box();
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    // Runs before every test function and again for every data row, so rows added in one case are
    // not there in the next.
    void init() { m_db = std::make_unique<TestDatabase>(); }
    // Runs after failed tests too. The windows go first, because their tables still use the
    // database's files.
    void cleanup()
    {
        m_windows.reset();
        m_db.reset();
    }

    // With no entry to edit, Down on the closed box has to start a new one: it puts the table in
    // Insert state and takes the first student, Ana.
    void emptyTableOpensOnTheStudentBoxAndDownStartsAnEntry()
    {
        addStudents({"Ana", "Bia"});
        start();
        open();
        QCOMPARE(focused(), studentBox());
        for (const char *name : {"DBLookupComboBoxAluno", "DBLookupComboBoxInstrutor", "DBLookupComboBox1"})
            QCOMPARE(lookup(name)->shownText(), QString());
        // An item index of -1 means that no weekday is checked.
        QCOMPARE(weekdays()->itemIndex(), -1);
        QCOMPARE(month()->currentText(), QString());

        key(Qt::Key_Down);
        QCOMPARE(table()->state(), TTable::State::Insert);
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Ana"));
        QCOMPARE(studentBox()->shownText(), QStringLiteral("Ana"));
        QCOMPARE(press("BitBtnSalvar").seen, false);
        QCOMPARE(table()->state(), TTable::State::Browse);
        QCOMPARE(storedEntry().value("NomeAluno").toString(), QStringLiteral("Ana"));
    }

    // The two rows differ in what makes the box read its list: showing the window, or a question
    // put to the box while it is hidden.
    void hiddenBoxLooksItsNameUpWhenShownOrAsked_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("asked while hidden") << false;
    }
    void hiddenBoxLooksItsNameUpWhenShownOrAsked()
    {
        QFETCH(bool, shown);
        addStudents({"Ana"});
        addEntry({{"NomeAluno", "Zé"}});
        // The start comes between the two students on purpose. Had the box read its list when it
        // was made, it would know only Ana and show nothing for Zé.
        start();
        // Another program adds the student while the window is still hidden: the box, never seen
        // yet, has read nothing, so it finds the name once it is needed.
        addStudents({"Zé"});
        if (shown)
            open();
        // Guards the hidden case: asking for the text must not bring the window up.
        QCOMPARE(window()->isVisible(), shown);
        QCOMPARE(studentBox()->shownText(), QStringLiteral("Zé"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(studentBox());
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Zé"));
    }

    // The list has Ana and the entry has ana. The lookup respects case, so the box stays blank,
    // but the field keeps its text. Editing and saving must then not replace the stored name with
    // the blank the box shows.
    void entryShowsOnlyExactNamesAndKeepsTheStoredOne()
    {
        addStudents({"Ana", "Bia"});
        addEntry({{"NomeAluno", "ana"}, {"Complemento", "x"}});
        start();
        open();
        QCOMPARE(studentBox()->shownText(), QString());
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("ana"));
        press("BitBtnAlterar");
        press("BitBtnSalvar");
        QCOMPARE(storedEntry().value("NomeAluno").toString(), QStringLiteral("ana"));
    }

    // The second column is the height of the list in rows: the number of students up to seven,
    // then seven. An empty table also gets seven, so that the list is not a bare line.
    void listIsAsWideAsTheBoxUnderItAndSevenRowsOrFewer_data()
    {
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty table") << 0 << 7;
        QTest::newRow("three students") << 3 << 3;
        QTest::newRow("six students") << 6 << 6;
        QTest::newRow("nine students") << 9 << 7;
        QTest::newRow("many students") << 100 << 7;
    }
    void listIsAsWideAsTheBoxUnderItAndSevenRowsOrFewer()
    {
        QFETCH(int, students);
        QFETCH(int, rows);
        QStringList names;
        // Padding to three digits makes alphabetical and numerical order agree: Aluno 009 comes
        // before Aluno 010.
        for (int i = 1; i <= students; ++i)
            names.append(QStringLiteral("Aluno %1").arg(i, 3, 10, QLatin1Char('0')));
        addStudents(names);
        start();
        open();
        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        QCOMPARE(popup->width(), studentBox()->width());
        // The list must start at the left edge of the box and directly under it, with no gap. Both
        // sides are compared in screen coordinates because the list is not placed inside the form.
        QCOMPARE(popup->x(), studentBox()->mapToGlobal(QPoint(0, 0)).x());
        QCOMPARE(popup->y(), studentBox()->mapToGlobal(QPoint(0, studentBox()->height())).y());
        QListView *view = popup->view();
        // With no rows sizeHintForRow() gives -1, so the height of an empty list is measured in
        // lines of text plus two pixels.
        const int rowHeight =
            view->sizeHintForRow(0) > 0 ? view->sizeHintForRow(0) : view->fontMetrics().height() + 2;
        QCOMPARE(view->viewport()->height() / rowHeight, rows);
        // Counts the rows that lie wholly inside the view, so a row cut off at the edge does not
        // pass. With nine students it must be 7, with three 3, and with none 0, although the empty
        // list is seven rows high.
        int fullyShown = 0;
        for (int i = 0; i < view->model()->rowCount(); ++i)
            fullyShown +=
                view->viewport()->rect().contains(view->visualRect(view->model()->index(i, 0))) ? 1 : 0;
        QCOMPARE(fullyShown, std::min(rows, students));
        // Opening the list reads one page at most, even with 100 students in the table.
        QVERIFY(popup->view()->model()->rowCount() <= LookupListModel::pageSize);
        // The entry table is empty, so the list starts on its first row. For zero students both
        // sides are empty strings.
        QCOMPARE(selectedText(popup), names.value(0));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(popup->view());
        QCOMPARE(list->role(), QAccessible::List);
        if (students > 0)
            QCOMPARE(list->child(0)->text(QAccessible::Name), names.value(0));
        key(Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(focused(), studentBox());
        // Opening the list and leaving it with Esc must not put the table in Edit or Insert state.
        QCOMPARE(table()->state(), TTable::State::Browse);
    }

    // Moves through 200 names while the model holds only some of them, so the keys have to make it
    // read further in both directions. Nothing reaches the table until Enter.
    void listNavigatesAcrossPagesAndAcceptsWithEnter()
    {
        QStringList names;
        for (int i = 1; i <= 200; ++i)
            names.append(QStringLiteral("Aluno %1").arg(i, 3, 10, QLatin1Char('0')));
        addStudents(names);
        addEntry({{"NomeAluno", "Aluno 150"}});
        start();
        open();
        QCOMPARE(studentBox()->shownText(), QStringLiteral("Aluno 150"));

        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        QCOMPARE(selectedText(popup), QStringLiteral("Aluno 150"));
        // 60 steps up from 150 end on 090. A row skipped or repeated where two pages meet would
        // give another number.
        for (int i = 0; i < 60; ++i)
            key(Qt::Key_Up);
        QCOMPARE(selectedText(popup), QStringLiteral("Aluno 090"));
        key(Qt::Key_PageDown);
        // How far a page goes depends on the height of the view, so only the direction is checked.
        // Comparing the texts works because the numbers are padded.
        QVERIFY(selectedText(popup) > QStringLiteral("Aluno 090"));
        key(Qt::Key_End);
        QCOMPARE(selectedText(popup), QStringLiteral("Aluno 200"));
        key(Qt::Key_Home);
        QCOMPARE(selectedText(popup), QStringLiteral("Aluno 001"));
        for (int i = 0; i < 70; ++i)
            key(Qt::Key_Down);
        // 70 steps down from 001 end on 071, after End and Home have made the model jump between
        // the two ends of the list.
        QCOMPARE(selectedText(popup), QStringLiteral("Aluno 071"));
        // Even after that jump and the long walk the model must not have gathered all 200 rows.
        QVERIFY(popup->view()->model()->rowCount() < names.size());
        QCOMPARE(table()->state(), TTable::State::Browse);

        key(Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Aluno 071"));
        QCOMPARE(studentBox()->shownText(), QStringLiteral("Aluno 071"));
        QCOMPARE(focused(), studentBox());
    }

    // The two rows run the same failure at both ends of the loaded rows, since reading on below
    // and reading back above are separate cases for the list.
    void aListThatCannotBeReadWhileScrollingSaysSoAndStaysUsable_data()
    {
        QTest::addColumn<bool>("down");
        QTest::newRow("scrolled to the bottom") << true;
        QTest::newRow("scrolled to the top") << false;
    }
    void aListThatCannotBeReadWhileScrollingSaysSoAndStaysUsable()
    {
        QFETCH(bool, down);
        QStringList names;
        for (int i = 1; i <= 200; ++i)
            names.append(QStringLiteral("Aluno %1").arg(i, 3, 10, QLatin1Char('0')));
        addStudents(names);
        // Near the start, the list has rows below to read; near the end, rows above.
        addEntry({{"NomeAluno", down ? "Aluno 010" : "Aluno 150"}});
        // A short wait for a locked file makes the failed read report soon.
        EngineSession::instance().setBusyTimeout(50);
        start();
        open();
        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        const int rowsBefore = popup->view()->model()->rowCount();
        // The test needs unread rows: if the whole list were loaded, scrolling would read nothing
        // and no error could appear.
        QVERIFY(rowsBefore < names.size());
        // Another program holds the student file locked while the list wants its next page.
        test::SideConnection other(m_db->filePath(QStringLiteral("Alunos.DB")));
        // The transaction stays open until the ROLLBACK further down, so a read of the student
        // file in between meets the lock.
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        {
            BoxAnswerer boxes;
            QScrollBar *bar = popup->view()->verticalScrollBar();
            // Going to the end of the scroll bar makes the list ask for its next page, here
            // without a key press.
            bar->setValue(down ? bar->maximum() : bar->minimum());
            // Keeps the event loop running until the error box has come up and been answered, as
            // it need not appear during setValue().
            QTRY_VERIFY(boxes.answered());
            QVERIFY2(boxes.box().text.contains(QStringLiteral("locked")), qPrintable(boxes.box().text));
            QCOMPARE(boxes.box().icon, QMessageBox::Critical);
        }
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        // The program goes on: the rows read stay, and the list reads on once the file is free.
        QCOMPARE(popup->view()->model()->rowCount(), rowsBefore);
        // The error box may have taken the list down with it; either way it must be possible to
        // use it again.
        if (!popup->isVisible())
            popup = openList(studentBox());
        QVERIFY(popup);
        // key() sends to the focused widget, so the list needs the focus back after the box and
        // the second connection's work.
        popup->activateWindow();
        // Goes to the end that could not be read before, which proves that the failed read has not
        // left the list stuck.
        key(down ? Qt::Key_End : Qt::Key_Home);
        QCOMPARE(selectedText(popup), down ? QStringLiteral("Aluno 200") : QStringLiteral("Aluno 001"));
    }

    // Typing in the open list does two things at once: it moves the selection and writes the
    // field, without closing the list. For "aluno 19" the first match is Aluno 190, whatever the
    // case; Down and Enter then take Aluno 191.
    void typingInTheOpenListAcceptsAndSelectsTheFoundRow()
    {
        QStringList names;
        for (int i = 1; i <= 200; ++i)
            names.append(QStringLiteral("Aluno %1").arg(i, 3, 10, QLatin1Char('0')));
        addStudents(names);
        start();
        open();
        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        type("aluno 19");
        QVERIFY(popup->isVisible());
        QCOMPARE(selectedText(popup), QStringLiteral("Aluno 190"));
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Aluno 190"));
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Aluno 191"));
    }

    void listOpensAboveTheBoxWhenThereIsNoRoomBelow()
    {
        // Eight names fill the list to its full seven rows, which is more than the space left
        // under the box.
        addStudents({"Ana", "Bia", "Caio", "Davi", "Elis", "Fábio", "Gil", "Hugo"});
        start();
        open();
        const QRect screen = studentBox()->screen()->availableGeometry();
        // move() places the frame, while the box's position is counted from the inside of the
        // window. Frame height minus window height is the title bar and borders; taking it off as
        // well puts the top of the box about 60 pixels above the end of the usable screen.
        window()->move(window()->x(), screen.bottom() - 60 - window()->frameGeometry().height() +
                                          window()->height() - studentBox()->mapTo(window(), QPoint()).y());
        // The window system may carry out the move later, so the test waits until the lower edge
        // of the box is really near the end of the screen.
        QTRY_VERIFY(studentBox()->mapToGlobal(QPoint(0, studentBox()->height())).y() > screen.bottom() - 80);
        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1: the list
        // ends exactly where the box begins.
        QCOMPARE(popup->geometry().bottom() + 1, studentBox()->mapToGlobal(QPoint(0, 0)).y());
        key(Qt::Key_Escape);
    }

    // Only a click on a row or Enter accepts a selection. Moving it with the keys and then
    // clicking elsewhere must leave the field as it was.
    void clickOnARowAcceptsItAndAClickElsewhereChangesNothing()
    {
        addStudents({"Ana", "Bia", "Caio"});
        start();
        open();
        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        QListView *view = popup->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(2, 0)).center());
        QVERIFY(!popup->isVisible());
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Caio"));

        popup = openList(studentBox());
        QVERIFY(popup);
        QCOMPARE(selectedText(popup), QStringLiteral("Caio"));
        // Moves the selection to Bia without accepting it, so that a wrong write on closing would
        // show in the field.
        key(Qt::Key_Up);
        QTest::mouseClick(window()->component<TDBEdit>(QStringLiteral("DBEdit1")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Caio"));

        // Alt+Down opens the list too; a second click on the box closes it without a change.
        studentBox()->setFocus();
        key(Qt::Key_Down, Qt::AltModifier);
        // The pointer from the earlier opening is used again, so this also expects the box to show
        // the same popup object each time.
        QVERIFY(popup->isVisible());
        key(Qt::Key_Up);
        QTest::mouseClick(studentBox(), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Caio"));
    }

    // A name that occurs twice cannot tell which row was meant. The list therefore stands on the
    // first of them, row 0, and marks rows 0 and 2 with a background. The rows stay in the order
    // of the table, unsorted.
    void duplicatesAreHighlightedTogether()
    {
        addStudents({"Ana", "Bia", "Ana", "Caio"});
        addEntry({{"NomeAluno", "Ana"}});
        start();
        open();
        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        QCOMPARE(popup->view()->currentIndex().row(), 0);
        QList<bool> highlighted;
        for (int i = 0; i < 4; ++i)
            highlighted.append(popup->view()->model()->index(i, 0).data(Qt::BackgroundRole).isValid());
        QCOMPARE(highlighted, (QList<bool>{true, false, true, false}));
        key(Qt::Key_Escape);
    }

    // The rows are Ana, Ana, Bia, Caio. The closed box remembers only a text, so a step starts
    // from the first row with that text: down from Ana goes from row 0 to row 1, again Ana, and
    // can never get past it. At either end it stays put, and a name not in the list leads to the
    // first row in both directions.
    void upAndDownOnTheClosedBoxStartFromTheFirstRowOfTheText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("down from a text the next row repeats") << "Ana" << int(Qt::Key_Down) << "Ana";
        QTest::newRow("down to the next text") << "Bia" << int(Qt::Key_Down) << "Caio";
        QTest::newRow("down at the last row") << "Caio" << int(Qt::Key_Down) << "Caio";
        QTest::newRow("up at the first row") << "Ana" << int(Qt::Key_Up) << "Ana";
        QTest::newRow("up from a later text") << "Caio" << int(Qt::Key_Up) << "Bia";
        QTest::newRow("down from a name not in the list") << "Zé" << int(Qt::Key_Down) << "Ana";
        QTest::newRow("up from a name not in the list") << "Zé" << int(Qt::Key_Up) << "Ana";
    }
    void upAndDownOnTheClosedBoxStartFromTheFirstRowOfTheText()
    {
        QFETCH(QString, stored);
        QFETCH(int, key);
        QFETCH(QString, accepted);
        addStudents({"Ana", "Ana", "Bia", "Caio"});
        addEntry({{"NomeAluno", stored}});
        start();
        open();
        // The local variable hides the method of the same name, hence this->.
        this->key(Qt::Key(key));
        // The key asks for Edit state even where the accepted text equals the stored one, as with
        // Down on the last row.
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(fieldText("NomeAluno"), accepted);
        QCOMPARE(studentBox()->shownText(), accepted);
    }

    // The third column is the search text left after typing. For "maxrc" the x is dropped because
    // no name begins with max; r and c then continue from "ma" to "marc" and find Marcos. The
    // first match in table order wins, so "m" gives mariana and not Marcos. Case is ignored, also
    // for accented letters.
    void typingSearchesByPrefixWithoutCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("searchText");
        QTest::newRow("one letter") << "m"
                                    << "mariana"
                                    << "m";
        QTest::newRow("two letters in other case") << "MA"
                                                   << "mariana"
                                                   << "MA";
        QTest::newRow("a later name") << "marc"
                                      << "Marcos"
                                      << "marc";
        QTest::newRow("a letter no name continues is dropped") << "marx"
                                                               << "mariana"
                                                               << "mar";
        QTest::newRow("the next letter after a dropped one") << "maxrc"
                                                             << "Marcos"
                                                             << "marc";
        QTest::newRow("accented capitals") << "ÁLV"
                                           << "álvaro"
                                           << "ÁLV";
        QTest::newRow("no name at all") << "z"
                                        << ""
                                        << "";
    }
    void typingSearchesByPrefixWithoutCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, accepted);
        QFETCH(QString, searchText);
        addStudents({"Ana", "Bruno", "mariana", "Marcos", "álvaro"});
        start();
        open();
        type(typed);
        QCOMPARE(fieldText("NomeAluno"), accepted);
        QCOMPARE(studentBox()->shownText(), accepted);
        QCOMPARE(studentBox()->searchText(), searchText);
        // There is no entry yet, so a match starts a new one. A letter that finds nothing must
        // leave the table in Browse state.
        QCOMPARE(table()->state(), accepted.isEmpty() ? TTable::State::Browse : TTable::State::Insert);
    }

    // Backspace and Esc must not undo a name that has been accepted; after the two the search text
    // is empty.
    void aPauseStartsANewSearchAndBackspaceOrEscChangeNothing()
    {
        addStudents({"Ana", "mariana"});
        start();
        open();
        type("m");
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("mariana"));
        key(Qt::Key_Backspace);
        key(Qt::Key_Escape);
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("mariana"));
        QCOMPARE(studentBox()->searchText(), QString());
        type("m");
        // Waits a little longer than the pause. Without it the two letters would form "ma" and
        // stay on mariana; after it "a" begins a new search and finds Ana.
        QTest::qWait(TDBLookupComboBox::searchPauseMs + 150);
        type("a");
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Ana"));
        QCOMPARE(studentBox()->searchText(), QStringLiteral("a"));
    }

    // The two names are 32 and 33 letters long and alike up to there. If the 33rd letter typed
    // were taken, the search would move on to the longer name; with the limit it stays on the
    // first.
    void searchTextHoldsAtMost32Characters()
    {
        const QString longName = QString(40, QLatin1Char('a'));
        addStudents({longName.left(32), longName.left(33)});
        start();
        open();
        type(longName.left(33));
        QCOMPARE(studentBox()->searchText(), longName.left(32));
        QCOMPARE(fieldText("NomeAluno"), longName.left(32));
    }

    // The modality list shows one row for every instructor, so Karatê appears twice and Pedro's
    // row is empty. Accepting the empty row has to clear the field to null.
    void modalityListRepeatsAndTheEmptyRowWritesAnEmptyValue()
    {
        addInstructor("João", "Karatê");
        addInstructor("Pedro", QVariant());
        addInstructor("Luís", "Karatê");
        addEntry({{"NomeInstrutor", "Luís"}, {"Modalidade", "Karatê"}});
        start();
        open();
        TDBLookupComboBox *instructor = lookup("DBLookupComboBoxInstrutor");
        TDBLookupComboBox *modality = lookup("DBLookupComboBox1");
        QCOMPARE(instructor->shownText(), QStringLiteral("Luís"));
        QCOMPARE(modality->shownText(), QStringLiteral("Karatê"));
        LookupPopup *popup = openList(modality);
        QVERIFY(popup);
        QCOMPARE(listTexts(popup), (QStringList{"Karatê", "", "Karatê"}));
        // The list opens on the first Karatê, row 0, although the entry's instructor is in row 2;
        // one step down is therefore Pedro's empty row.
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QVERIFY(table()->fieldByName(QStringLiteral("Modalidade"))->isNull());
        QCOMPARE(modality->shownText(), QString());
        // The modality was taken from Pedro's row, but the instructor must not follow it.
        QCOMPARE(instructor->shownText(), QStringLiteral("Luís"));
        QCOMPARE(fieldText("NomeInstrutor"), QStringLiteral("Luís"));

        // The two boxes read the one instructor list and keep out of each other's way.
        instructor->setFocus();
        // One row up from Luís is Pedro. The modality field stays as it was set.
        key(Qt::Key_Up);
        QCOMPARE(fieldText("NomeInstrutor"), QStringLiteral("Pedro"));
        QVERIFY(table()->fieldByName(QStringLiteral("Modalidade"))->isNull());
        QCOMPARE(instructor->shownText(), QStringLiteral("Pedro"));
    }

    // A click only checks the button and puts the table in Edit state. The field gets the caption
    // when the focus leaves the group, so until then Esc can go back to the stored weekday. The
    // captions count from 0: Quarta-feira is 2 and Sexta-feira 4.
    void weekdayClickAsksForEditAndWritesWhenTheFocusLeaves()
    {
        addEntry({{"NomeAluno", "Ana"}, {"DiaSemana", "Sexta-feira"}});
        start();
        open();
        QCOMPARE(weekdays()->itemIndex(), 4);
        RadioGroupButton *wednesday = weekdays()->buttons().at(2);
        QCOMPARE(wednesday->text(), QStringLiteral("Quarta-feira"));
        click(wednesday);
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(weekdays()->itemIndex(), 2);
        QCOMPARE(fieldText("DiaSemana"), QStringLiteral("Sexta-feira"));
        key(Qt::Key_Escape);
        QCOMPARE(weekdays()->itemIndex(), 4);

        click(wednesday);
        click(wednesday); // a checked button stays checked
        QCOMPARE(weekdays()->itemIndex(), 2);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), lookup("DBLookupComboBoxInstrutor"));
        // Tab has taken the focus out of the group, and only now has the field changed.
        QCOMPARE(fieldText("DiaSemana"), QStringLiteral("Quarta-feira"));
        press("BitBtnSalvar");
        QCOMPARE(storedEntry().value("DiaSemana").toString(), QStringLiteral("Quarta-feira"));
    }

    // Every click moves the focus to another button, but not out of the group, so the pending
    // choice must not be written between them. Had the second click written Quarta-feira, Esc
    // could no longer bring back Sexta-feira.
    void clicksFromWeekdayToWeekdayWriteNothingAndEscShowsTheStoredOne()
    {
        addEntry({{"NomeAluno", "Ana"}, {"DiaSemana", "Sexta-feira"}});
        start();
        open();
        click(weekdays()->buttons().at(2));
        click(weekdays()->buttons().at(3)); // the focus moves inside the group
        QCOMPARE(weekdays()->itemIndex(), 3);
        QCOMPARE(fieldText("DiaSemana"), QStringLiteral("Sexta-feira"));
        key(Qt::Key_Escape);
        QCOMPARE(weekdays()->itemIndex(), 4);
        QCOMPARE(fieldText("DiaSemana"), QStringLiteral("Sexta-feira"));

        click(weekdays()->buttons().at(0));
        click(weekdays()->buttons().at(1));
        QTest::mouseClick(month(), Qt::LeftButton); // leaving the group writes its value
        QCOMPARE(fieldText("DiaSemana"), QStringLiteral("Terça-feira"));
    }

    // The stored text has a capital F, exactly as in the caption, so the first button is checked
    // at the start and is the one Tab stops at.
    void weekdayKeysMoveTheCheckAndTheChoiceIsSavedPending()
    {
        addEntry({{"NomeAluno", "Ana"}, {"DiaSemana", "Segunda-Feira"}});
        start();
        open();
        key(Qt::Key_Tab);
        QCOMPARE(focused(), weekdays()->buttons().at(0));
        key(Qt::Key_Backspace); // asks for edit state and changes nothing
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(weekdays()->itemIndex(), 0);
        key(Qt::Key_Down);
        QCOMPARE(focused(), weekdays()->buttons().at(1));
        QCOMPARE(weekdays()->itemIndex(), 1);
        QCOMPARE(table()->state(), TTable::State::Edit);
        // Right goes two buttons on, from 1 to 3, where Down goes one.
        key(Qt::Key_Right);
        QCOMPARE(weekdays()->itemIndex(), 3);
        press("BitBtnSalvar"); // saving gathers the pending weekday
        QCOMPARE(storedEntry().value("DiaSemana").toString(), QStringLiteral("Quinta-feira"));
    }

    // Here the case differs from the caption, so no button is checked. Tabbing through the group
    // and saving must keep the stored text, not clear it because nothing is checked.
    void weekdayShowsOnlyAnExactCaption()
    {
        addEntry({{"NomeAluno", "Ana"}, {"DiaSemana", "segunda-feira"}});
        start();
        open();
        QCOMPARE(weekdays()->itemIndex(), -1);
        key(Qt::Key_Tab); // no weekday set: the first button is the group's stop, still unchecked
        QCOMPARE(focused(), weekdays()->buttons().at(0));
        QCOMPARE(weekdays()->itemIndex(), -1);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), lookup("DBLookupComboBoxInstrutor"));
        press("BitBtnAlterar");
        press("BitBtnSalvar");
        QCOMPARE(storedEntry().value("DiaSemana").toString(), QStringLiteral("segunda-feira"));
    }

    // The controls react differently to a table that cannot be changed: Down and typing in the
    // student box do nothing, while a click on a weekday brings up the table's error and leaves
    // the button unchecked.
    void aTableThatRefusesChangesShowsItsErrorAndNothingChanges()
    {
        addStudents({"Ana"});
        addEntry({{"NomeAluno", "Bia"}});
        // Done before start(), so that the window's table already finds the file read-only when it
        // is opened.
        QFile::setPermissions(m_db->filePath(attendance), QFile::ReadOwner | QFile::ReadGroup);
        start();
        open();
        key(Qt::Key_Down);
        type("a");
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Bia"));
        // Created only here, because no box is expected from the two keys before it.
        BoxAnswerer answerer;
        click(weekdays()->buttons().at(0));
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.box().text, QStringLiteral("TablePresenca: Cannot modify a read-only dataset."));
        QCOMPARE(weekdays()->itemIndex(), -1);
        QCOMPARE(table()->state(), TTable::State::Browse);
        // Gives write access back before cleanup() drops the database.
        QFile::setPermissions(m_db->filePath(attendance), QFile::ReadOwner | QFile::WriteOwner);
    }

    // The box completes what is typed to the first month that fits and selects the added letters,
    // so the next key replaces them: "ju" becomes junho with "nho" selected, and an l then gives
    // julho. While typing, the letters keep the case typed; on leaving, the field gets the list's
    // own spelling.
    void monthCompletesAsTypedAndStoresTheChosenItem()
    {
        addEntry({{"NomeAluno", "Ana"}, {"Mes", "Março"}});
        start();
        open();
        QTest::mouseClick(month()->lineEdit(), Qt::LeftButton);
        month()->lineEdit()->selectAll();
        type("ju");
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(month()->currentText(), QStringLiteral("junho"));
        QCOMPARE(month()->lineEdit()->selectedText(), QStringLiteral("nho"));
        type("l");
        QCOMPARE(month()->currentText(), QStringLiteral("julho"));
        QCOMPARE(month()->lineEdit()->selectedText(), QStringLiteral("ho"));
        key(Qt::Key_Escape);
        QCOMPARE(month()->currentText(), QStringLiteral("Março"));
        // Esc leaves the whole text selected, so the next typing replaces it and needs no
        // selectAll().
        QCOMPARE(month()->lineEdit()->selectedText(), QStringLiteral("Março"));

        type("ju");
        key(Qt::Key_Tab);
        QCOMPARE(fieldText("Mes"), QStringLiteral("Junho")); // the item completion chose
        month()->setFocus();
        month()->lineEdit()->selectAll();
        // The list is only a help: a text that is not a month is stored as typed.
        type("Recesso, sem aula");
        key(Qt::Key_Tab);
        press("BitBtnSalvar");
        QCOMPARE(storedEntry().value("Mes").toString(), QStringLiteral("Recesso, sem aula"));
    }

    // Separates texts that end up as a list item from those that stay free text. "mar" counts as
    // Março because the completion still stands. Deleting the completed rest leaves just "jun",
    // and "maio!" goes past the item, so both are stored as typed.
    void aMonthChosenByCompletionIsStoredAsTheItem_data()
    {
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("stored");
        // Data functions run before init() has made a database for the row, so there is no window
        // to type in yet. The keys are recorded here and played back later by simulate().
        const auto typed = [](const QString &text, std::initializer_list<Qt::Key> after = {}) {
            QTestEventList keys;
            keys.addKeyClicks(text);
            for (Qt::Key key : after)
                keys.addKeyClick(key);
            return keys;
        };
        QTest::newRow("mar") << typed("mar") << "Março";
        QTest::newRow("the whole name in capitals") << typed("SETEMBRO") << "Setembro";
        QTest::newRow("the completed rest deleted") << typed("jun", {Qt::Key_Delete}) << "jun";
        QTest::newRow("typed on after the item") << typed("maio!") << "maio!";
        QTest::newRow("no month") << typed("ferias") << "ferias";
    }
    void aMonthChosenByCompletionIsStoredAsTheItem()
    {
        QFETCH(QTestEventList, keys);
        QFETCH(QString, stored);
        addEntry({{"NomeAluno", "Ana"}, {"Mes", "Abril"}});
        start();
        open();
        QTest::mouseClick(month()->lineEdit(), Qt::LeftButton);
        month()->lineEdit()->selectAll();
        keys.simulate(focused());
        key(Qt::Key_Tab);
        QCOMPARE(month()->currentText(), stored);
        press("BitBtnSalvar");
        QCOMPARE(storedEntry().value("Mes").toString(), stored);
    }

    // Uses the shortcuts with the focus in the complement field, to show that they work from there
    // and that saving includes the text just typed. The new entry is row 1, after Bia in row 0.
    void ctrlNAndCtrlSDoWhatNovoAndSalvarDo()
    {
        addStudents({"Ana"});
        addEntry({{"NomeAluno", "Bia"}});
        start();
        open();
        auto *complement = window()->component<TDBEdit>(QStringLiteral("DBEdit1"));
        QTest::mouseClick(complement, Qt::LeftButton);
        key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(table()->state(), TTable::State::Insert);
        QCOMPARE(focused(), studentBox());
        type("a");
        QTest::mouseClick(complement, Qt::LeftButton);
        type("kata");
        BoxAnswerer answerer;
        key(Qt::Key_S, Qt::ControlModifier);
        // Saving by key must be as silent as the button; the answerer exists just to notice a box.
        QVERIFY(!answerer.answered());
        QCOMPARE(table()->state(), TTable::State::Browse);
        QCOMPARE(focused(), studentBox());
        QCOMPARE(m_db->rowCount(attendance), 2);
        QCOMPARE(storedEntry(1).value("Complemento").toString(), QStringLiteral("kata"));
        QCOMPARE(storedEntry(1).value("NomeAluno").toString(), QStringLiteral("Ana"));
    }

    // Neither saving nor deleting brings up a box; the delete takes effect at once.
    void saveWritesWithoutAMessageAndDeleteAsksNothing()
    {
        addStudents({"Ana"});
        addEntry({{"NomeAluno", "Bia"}});
        addEntry({{"NomeAluno", "Caio"}});
        start();
        open();
        QCOMPARE(press("BitBtnNovo").seen, false);
        QCOMPARE(table()->state(), TTable::State::Insert);
        QCOMPARE(focused(), studentBox());
        type("a");
        QTest::mouseClick(window()->component<TDBEdit>(QStringLiteral("DBEdit1")), Qt::LeftButton);
        type("faixa amarela");
        QCOMPARE(press("BitBtnSalvar").seen, false);
        QCOMPARE(m_db->rowCount(attendance), 3);
        QCOMPARE(storedEntry(2).value("Complemento").toString(), QStringLiteral("faixa amarela"));
        QCOMPARE(focused(), studentBox());

        // Taken from the window, so the test need not assume which entry is current after the
        // save.
        const QString current = fieldText("NomeAluno");
        QCOMPARE(press("BitBtnExcluir").seen, false);
        QCOMPARE(m_db->rowCount(attendance), 2);
        for (const QVariantMap &row : m_db->rows(attendance))
            QVERIFY(row.value("NomeAluno").toString() != current);
    }

    // BitBtnSair only hides the window. The table stays in Edit state, and after the window is
    // shown again the changes are still there to be saved.
    void closingKeepsTheEntryPending()
    {
        addStudents({"Ana"});
        addEntry({{"NomeAluno", "Bia"}});
        start();
        open();
        // Bia is not in the student list, so Down takes the first row, Ana.
        key(Qt::Key_Down);
        QTest::mouseClick(month()->lineEdit(), Qt::LeftButton);
        type("Maio");
        press("BitBtnSair");
        QVERIFY(!window()->isVisible());
        open();
        QCOMPARE(focused(), window()->findComponent(QStringLiteral("BitBtnSair")));
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(month()->currentText(), QStringLiteral("Maio"));
        QCOMPARE(studentBox()->shownText(), QStringLiteral("Ana"));
        press("BitBtnSalvar");
        QCOMPARE(storedEntry().value("Mes").toString(), QStringLiteral("Maio"));
        QCOMPARE(storedEntry().value("NomeAluno").toString(), QStringLiteral("Ana"));
    }

    // Closing this way does not first move the focus out of the month box, so its text has not
    // reached the field: the field still says Abril while the box says Maio. Both must survive the
    // hiding, and saving afterwards has to collect the text from the box.
    void closingByTheTitleBarKeepsTextNotYetWritten()
    {
        addEntry({{"NomeAluno", "Bia"}, {"Mes", "Abril"}});
        start();
        open();
        QTest::mouseClick(month()->lineEdit(), Qt::LeftButton);
        month()->lineEdit()->selectAll();
        type("Maio");
        window()->close();
        QVERIFY(!window()->isVisible());
        QCOMPARE(fieldText("Mes"), QStringLiteral("Abril"));
        open();
        QCOMPARE(focused(), month());
        QCOMPARE(month()->currentText(), QStringLiteral("Maio"));
        press("BitBtnSalvar");
        QCOMPARE(storedEntry().value("Mes").toString(), QStringLiteral("Maio"));
    }

    // A change that does not come from typed letters, such as a paste or a pick from the list,
    // must also put the table in Edit state; otherwise there would be nothing to save.
    void monthPasteAndListChoiceAskForEditState()
    {
        addEntry({{"NomeAluno", "Bia"}, {"Mes", "Abril"}});
        start();
        open();
        QApplication::clipboard()->setText(QStringLiteral("Maio"));
        QTest::mouseClick(month()->lineEdit(), Qt::LeftButton);
        month()->lineEdit()->selectAll();
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(month()->currentText(), QStringLiteral("Maio"));
        // Saves to bring the table back to Browse state, so that the second half can show that the
        // list asks for Edit state too.
        press("BitBtnSalvar");
        QCOMPARE(table()->state(), TTable::State::Browse);

        month()->setFocus();
        key(Qt::Key_Down, Qt::AltModifier);
        // The list has to be open before the next key; sent too early, Down would step the closed
        // box instead.
        QTRY_VERIFY(month()->view()->isVisible());
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(table()->state(), TTable::State::Edit);
        QCOMPARE(month()->currentText(), QStringLiteral("Junho")); // the list opened on Maio
        key(Qt::Key_Tab);
        QCOMPARE(fieldText("Mes"), QStringLiteral("Junho"));
    }

    // Enter in a freshly opened list must keep the month shown, and a step goes to its neighbour:
    // Abril to Maio or Março. Finding the start ignores case, so from "agosto" the next is
    // Setembro.
    void theMonthListAndItsStepsStartFromTheMonthShown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("keys"); // "alt+down", "down", "up", "return"
        QTest::addColumn<QString>("chosen");
        QTest::newRow("list opened and Enter") << "Abril" << QStringList{"alt+down", "return"} << "Abril";
        QTest::newRow("list opened and one down")
            << "Abril" << QStringList{"alt+down", "down", "return"} << "Maio";
        QTest::newRow("down on the closed box") << "Abril" << QStringList{"down"} << "Maio";
        QTest::newRow("up on the closed box") << "Abril" << QStringList{"up"} << "Março";
        QTest::newRow("a month stored in small letters") << "agosto" << QStringList{"down"} << "Setembro";
    }
    void theMonthListAndItsStepsStartFromTheMonthShown()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, keys);
        QFETCH(QString, chosen);
        addEntry({{"NomeAluno", "Bia"}, {"Mes", stored}});
        start();
        open();
        month()->setFocus(Qt::TabFocusReason);
        QCOMPARE(month()->currentText(), stored);
        for (const QString &name : keys) {
            if (name == u"alt+down") {
                key(Qt::Key_Down, Qt::AltModifier);
                QTRY_VERIFY(month()->view()->isVisible());
            } else {
                // A name other than "down" or "up" is taken as Return, so a new key name needs its
                // own branch here.
                key(name == u"down" ? Qt::Key_Down : name == u"up" ? Qt::Key_Up : Qt::Key_Return);
            }
        }
        // Passes at once where the list was never opened; otherwise it waits for the list to
        // close.
        QTRY_VERIFY(!month()->view()->isVisible());
        QCOMPARE(month()->currentText(), chosen);
        key(Qt::Key_Tab);
        QCOMPARE(fieldText("Mes"), chosen);
    }

    // Only the two panels follow the window's size. The bar keeps its height of 38 pixels at the
    // bottom, and the panel above it gets the rest.
    void resizingKeepsTheBarAlongTheBottomAndTheBoxesInPlace()
    {
        start();
        open();
        auto *bar = window()->findChild<QWidget *>(QStringLiteral("Panel2"));
        auto *inner = window()->findChild<QWidget *>(QStringLiteral("GroupBox2"));
        auto *picture = window()->findChild<QWidget *>(QStringLiteral("Image1"));
        const QRect innerBefore = inner->geometry();
        window()->resize(window()->width() + 200, window()->height() + 100);
        // The new size may reach the layout a little later, so the first comparison waits and the
        // ones after it rely on that.
        QTRY_COMPARE(bar->width(), window()->clientArea()->width());
        QCOMPARE(bar->height(), 38);
        QCOMPARE(bar->geometry().bottom(), window()->clientArea()->height() - 1);
        QCOMPARE(window()->findChild<QWidget *>(QStringLiteral("Panel1"))->height(),
                 window()->clientArea()->height() - 38);
        // The picture fills the bar except for one pixel on every side.
        QCOMPARE(picture->geometry(), bar->rect().adjusted(1, 1, -1, -1));
        QCOMPARE(inner->geometry(), innerBefore);
        QCOMPARE(window()->findChild<QWidget *>(QStringLiteral("BitBtnSair"))->x(), 577);
    }

    // The weekday group counts as one stop, at its checked button, which is why a caption stands
    // among the names. The list ends with the first box again to show that Tab goes round.
    void tabOrderRunsThroughTheBoxesThenTheBar()
    {
        addEntry({{"NomeAluno", "Ana"}, {"DiaSemana", "Quinta-feira"}});
        start();
        open();
        const QStringList expected = {"DBLookupComboBoxAluno",
                                      "Quinta-feira",
                                      "DBLookupComboBoxInstrutor",
                                      "DBLookupComboBox1",
                                      "DBComboBoxMes",
                                      "DBEdit1",
                                      "BitBtnSair",
                                      "BitBtnNovo",
                                      "BitBtnAlterar",
                                      "BitBtnExcluir",
                                      "BitBtnSalvar",
                                      "DBLookupComboBoxAluno"};
        QStringList seen;
        for (int i = 0; i < expected.size(); ++i) {
            QWidget *widget = focused();
            if (auto *button = qobject_cast<RadioGroupButton *>(widget))
                seen.append(button->text());
            else {
                // The focused widget can be an unnamed inner part of a control, so the search goes
                // up to the nearest parent with a name.
                while (widget && widget->objectName().isEmpty())
                    widget = widget->parentWidget();
                seen.append(widget ? widget->objectName() : QString());
            }
            key(Qt::Key_Tab);
        }
        QCOMPARE(seen, expected);
    }

    // Checks what a screen reader gets: the role, the caption as the name, and for the student box
    // the shown text as its value. Names are compared letter by letter with the window's own
    // spelling.
    void controlsAreNamedForScreenReaders()
    {
        addStudents({"Ana"});
        addEntry({{"NomeAluno", "Ana"}, {"Mes", "Abril"}});
        start();
        open();
        const QList<std::pair<const char *, QString>> boxes = {{"DBLookupComboBoxAluno", "Aluno"},
                                                               {"DBLookupComboBoxInstrutor", "Instrutor"},
                                                               {"DBLookupComboBox1", "Nodalidades"},
                                                               {"DBComboBoxMes", "Mês"}};
        for (const auto &[name, label] : boxes) {
            QAccessibleInterface *box =
                QAccessible::queryAccessibleInterface(window()->findComponent(QString::fromLatin1(name)));
            QCOMPARE(box->role(), QAccessible::ComboBox);
            QCOMPARE(box->text(QAccessible::Name), label);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(studentBox())->text(QAccessible::Value),
                 QStringLiteral("Ana"));
        QCOMPARE(QAccessible::queryAccessibleInterface(window()->findComponent(QStringLiteral("DBEdit1")))
                     ->text(QAccessible::Name),
                 QStringLiteral("Complemento"));
        QAccessibleInterface *sabado = QAccessible::queryAccessibleInterface(weekdays()->buttons().at(5));
        QCOMPARE(sabado->role(), QAccessible::RadioButton);
        QCOMPARE(sabado->text(QAccessible::Name), QStringLiteral("Sabado"));
    }

    // The name is posted through the student window's own table, after both windows were made. The
    // attendance box must show it without a restart, and typing must find it as well.
    void aStudentSavedInTheStudentWindowIsInTheListAtOnce()
    {
        addStudents({"Ana"});
        start();
        QVERIFY(test::showActive(FormCadastroAluno));
        auto *table = FormCadastroAluno->component<TTable>(QStringLiteral("TableAlunos"));
        table->insert();
        table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Zuleica"));
        table->post();
        FormCadastroAluno->hide();

        open();
        LookupPopup *popup = openList(studentBox());
        QVERIFY(popup);
        QCOMPARE(listTexts(popup), (QStringList{"Ana", "Zuleica"}));
        key(Qt::Key_Escape);
        type("zu");
        QCOMPARE(fieldText("NomeAluno"), QStringLiteral("Zuleica"));
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the class. Qt Test finds the private slots through it.
TIVELMAR_TEST_MAIN(TestPresenca)
#include "tst_presenca.moc"
