/*
 * Drives the roll-call window with simulated key presses and checks what reaches the attendance
 * table, what the message box says and what a screen reader is told. The usual path is
 * addFixture(), start() and chooseClassByKeys(), which leaves the focus in the student list, then
 * registering through registerByKeys() or Alt+R. The helpers share one database and one set of
 * windows, renewed around each test, and rows are written before the windows are made. Engines are
 * global test data, so the tests repeat for each engine row. Two tests bring in other processes,
 * to check that overlapping roll calls of one class write a student once.
 */
#include "app/startup.h"
#include "boxanswerer.h"
#include "enginetestdatabase.h"
#include "otherprogram.h"
#include "testmain.h"
#include "windowdriving.h"

#include "dbcontrols/tdblookupcombobox.h"
#include "forms/attendancechoices.h"
#include "forms/rollcalllist.h"
#include "forms/unitchamada.h"
#include "toolkit/tapplication.h"

#include <QAccessible>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::EngineTestDatabase;

namespace {

const QString students = QStringLiteral("Alunos");
const QString instructors = QStringLiteral("Instrutores");
const QString attendance = QStringLiteral("Presenca");
// Kept in name order, with É sorted as E. The fixture writes the names in this order, and the
// tests compare list lines and written rows with it by index, so a new name has to go in at its
// sorted place.
const QStringList five{"Ana Lima", "Bruno Reis", "Carla Dias", "Davi Souza", "Érica Melo"};

// Gives the same ISO text that entriesOfToday() compares with, so isoDaysAgo(0) makes a row that
// counts as today's.
QString isoDaysAgo(int days)
{
    return QDate::currentDate().addDays(-days).toString(Qt::ISODate);
}

// Today's weekday as the attendance window writes it; empty on Sunday, which has no button.
QString todaysWeekday()
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday is 3 and takes index 2.
    // Sunday asks for index 6, past the end, and value() answers that with an empty string where
    // at() would assert.
    return attendancechoices::weekdays().value(QDate::currentDate().dayOfWeek() - 1);
}

} // namespace

// The private slots are the tests. init() and cleanup() surround each of them, so no test sees
// rows or windows left by another.
class TestChamada : public QObject {
    Q_OBJECT

    std::unique_ptr<EngineTestDatabase> m_db;
    // Declared after m_db, so that even without cleanup() the windows are destroyed before the
    // database they work on.
    std::unique_ptr<WindowSet> m_windows;

    // Sensei Kato teaches Karatê; five students came to his class in the last weeks, one came
    // 61 days ago, one came only to another instructor's class.
    void addFixture()
    {
        m_db->addRow(instructors, {{"NomeInstrutor", "Sensei Kato"}, {"Modalidade", "Karatê"}});
        m_db->addRow(instructors, {{"NomeInstrutor", "Sensei Ono"}, {"Modalidade", "Judô"}});
        // The code numbers the students from 1 and also decides their role: 1 to 5 are the
        // regulars, 6 is the one who stayed away, 7 belongs to the other instructor.
        int code = 0;
        for (const QString &name : five + QStringList{"Zeca Antigo", "Outra Turma"}) {
            m_db->addRow(students, {{"CodigoAluno", double(++code)}, {"NomeAluno", name}});
            const bool regular = code <= 5;
            // Regulars get 7 + code days, so Ana (1) came 8 days ago and Érica (5) came 12 days
            // ago; codes 6 and 7 get 61. No row is dated today, which lets entriesOfToday() count
            // just what a test adds.
            m_db->addRow(attendance, {{"NomeAluno", name},
                                      {"NomeInstrutor", code == 7 ? "Sensei Ono" : "Sensei Kato"},
                                      {"Modalidade", code == 7 ? "Judô" : "Karatê"},
                                      {"DataRegistro", isoDaysAgo(regular ? 7 + code : 61)}});
        }
    }
    // Called after the rows are in place. QVERIFY returns from this helper alone: a failure here
    // is recorded, but the calling test goes on to its next line.
    void start()
    {
        test::makeWindows(m_windows);
        QVERIFY(test::showActive(FormChamada));
    }
    // Asked again for every key, because the key before may have moved the focus. It is null when
    // no window of the program is active.
    QWidget *focused() const { return QApplication::focusWidget(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }
    // The class chosen by keys alone: the instructor by typing, Tab through modality and weekday
    // (Space chooses Monday on a Sunday), the month as it is, the complement typed; ends in the list.
    void chooseClassByKeys(const QString &complement)
    {
        // Relies on start() having just shown the window with the focus in its first box.
        QCOMPARE(focused(), FormChamada->instructorBox());
        // "Sensei K" is the shortest text that tells Kato from Ono, as both names begin with
        // "Sensei ".
        QTest::keyClicks(focused(), QStringLiteral("Sensei K"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), FormChamada->modalityBox());
        key(Qt::Key_Tab);
        // Tab stops at one button of the weekday group, and which one depends on the day the test
        // runs, so any button of the group is accepted.
        QVERIFY(FormChamada->weekdayButtons().contains(qobject_cast<QRadioButton *>(focused())));
        // On a Sunday no weekday is checked yet and the focus is on the first button. Without
        // Space the class would have no weekday; with it the tests expect "Segunda-Feira".
        if (todaysWeekday().isEmpty())
            key(Qt::Key_Space);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), FormChamada->monthBox());
        key(Qt::Key_Tab);
        QCOMPARE(focused(), FormChamada->complementBox());
        QTest::keyClicks(focused(), complement);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), FormChamada->studentList());
    }
    // Needs the focus in the student list, two Tabs before the register button, and returns the
    // text of the box that reports the result.
    QString registerByKeys()
    {
        key(Qt::Key_Tab);
        // QCOMPARE contains a bare return, which does not compile in a function returning QString.
        // The lambda takes that return; a mismatch still fails the test, but the keys after it are
        // sent all the same.
        [&] { QCOMPARE(focused(), FormChamada->findBox()); }();
        key(Qt::Key_Tab);
        [&] { QCOMPARE(focused(), FormChamada->registerButton()); }();
        // Has to exist before Space is pressed: the message box is modal and can hold the key
        // press until something answers it.
        BoxAnswerer answerer;
        key(Qt::Key_Space);
        QTest::qWaitFor([] { return !QApplication::activeModalWidget(); });
        // Once the box has closed, the window must be active again, or focused() would give null
        // to the next key press.
        FormChamada->activateWindow();
        QTest::qWaitForWindowActive(FormChamada);
        return answerer.box().text;
    }
    // Compares dates as ISO text, so it needs the engine to hand DataRegistro back in a form that
    // toString() turns into yyyy-MM-dd. The rows keep the order in which the table gives them.
    QList<QVariantMap> entriesOfToday()
    {
        QList<QVariantMap> today;
        for (const QVariantMap &row : m_db->rows(attendance))
            if (row.value("DataRegistro").toString() == QDate::currentDate().toString(Qt::ISODate))
                today.append(row);
        return today;
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    // Rows added here are global: QtTest runs every test function once for each of them, and
    // init() fetches the current one.
    void initTestCase_data() { EngineTestDatabase::addEngineRows(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_db = std::make_unique<EngineTestDatabase>(engine);
    }
    void cleanup()
    {
        // The windows go first, while the database they were opened on still exists.
        m_windows.reset();
        m_db.reset();
    }

    // The full path: five regulars are listed, checked with Ctrl+A and registered, then the same
    // roll call is made again to show that it adds nothing.
    void aRollCallOfFiveWritesEachOnceWithTheWindowsTexts()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        addFixture();
        start();
        chooseClassByKeys(QStringLiteral("Treino de kata"));
        RollCallList *list = FormChamada->studentList();
        QCOMPARE(list->count(), 5); // in name order, accents aside; neither the old nor the other class
        for (int row = 0; row < 5; ++row)
            QCOMPARE(list->item(row)->data(Qt::AccessibleTextRole).toString(), five.at(row));
        // Works because chooseClassByKeys() left the focus in the list; the shortcut is sent to
        // the focused widget.
        key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->checkedNames(), five);
        QCOMPARE(registerByKeys(), QStringLiteral("5 presenças registradas"));

        // Mirrors the choice made in chooseClassByKeys(): Monday stands in on a Sunday, today's
        // weekday otherwise.
        const QString weekday = todaysWeekday().isEmpty() ? QStringLiteral("Segunda-Feira") : todaysWeekday();
        // Months count from 1 and the list from 0, so March (3) is at index 2.
        const QString month = attendancechoices::months().at(QDate::currentDate().month() - 1);
        const QList<QVariantMap> written = entriesOfToday();
        // The size is checked before the loop, since at() on a shorter list would assert instead
        // of failing the test.
        QCOMPARE(written.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(written.at(i).value("NomeAluno").toString(), five.at(i));
            QCOMPARE(written.at(i).value("NomeInstrutor").toString(), QStringLiteral("Sensei Kato"));
            QCOMPARE(written.at(i).value("Modalidade").toString(), QStringLiteral("Karatê"));
            QCOMPARE(written.at(i).value("DiaSemana").toString(), weekday);
            QCOMPARE(written.at(i).value("Mes").toString(), month);
            QCOMPARE(written.at(i).value("Complemento").toString(), QStringLiteral("Treino de kata"));
        }
        // Now every line is checked and greyed, and the same roll call again writes nothing.
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(list->item(row)->checkState(), Qt::Checked);
            QVERIFY(!(list->item(row)->flags() & Qt::ItemIsEnabled));
        }
        // registerByKeys() counts its Tabs from the list, so the focus is put back there after the
        // first registering.
        FormChamada->studentList()->setFocus();
        // All five already have today's entry for this class, so nothing is left to write, and
        // zero takes the plural text.
        QCOMPARE(registerByKeys(), QStringLiteral("0 presenças registradas"));
        QCOMPARE(entriesOfToday().size(), 5);
    }

    // Covers a class in which one student is already entered and another is added by hand, and
    // checks that the list tells a screen reader the same states it shows.
    void theListIsReadAsCheckBoxesWithTheirStatesAndCount()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        addFixture();
        // Carla is already entered for this class today, by the attendance window or another desk.
        const QString weekday = todaysWeekday().isEmpty() ? QStringLiteral("Segunda-Feira") : todaysWeekday();
        // The instructor, modality, weekday, month and date match the class chosen below, which is
        // what makes Carla's line come up as already entered.
        m_db->addRow(attendance, {{"NomeAluno", "Carla Dias"},
                                  {"NomeInstrutor", "Sensei Kato"},
                                  {"Modalidade", "Karatê"},
                                  {"DiaSemana", weekday},
                                  {"Mes", attendancechoices::months().at(QDate::currentDate().month() - 1)},
                                  {"DataRegistro", isoDaysAgo(0)}});
        start();
        chooseClassByKeys(QString());
        // Space toggles the current line; the find box adds any other student, checked.
        key(Qt::Key_Space);
        key(Qt::Key_Tab);
        // Zeca's last class was 61 days ago, so he is not among the five listed; finding him adds
        // a sixth line. The lower-case text shows that case does not matter.
        QTest::keyClicks(focused(), QStringLiteral("zeca"));
        key(Qt::Key_Return);
        RollCallList *list = FormChamada->studentList();
        QCOMPARE(list->count(), 6);
        // Carla's line is checked on screen, yet checkedNames() leaves her out: it holds the names
        // still to be written.
        QCOMPARE(list->checkedNames(), (QStringList{"Ana Lima", "Zeca Antigo"}));
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
        QVERIFY(view);
        QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Alunos"));
        // Six lines are Ana, Bruno, Carla, Davi, Érica and Zeca. The two marked are Ana and Zeca,
        // and Carla counts as registered instead of marked.
        QCOMPARE(view->text(QAccessible::Description),
                 QStringLiteral("6 alunos, 2 marcados, 1 já registrado"));
        QCOMPARE(view->childCount(), 6);
        QAccessibleInterface *first = view->child(0);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Ana Lima"));
        QVERIFY(first->state().checkable);
        QVERIFY(first->state().checked);
        QVERIFY(!view->child(1)->state().checked);
        // Index 2 is Carla, third in name order.
        QAccessibleInterface *entered = view->child(2);
        QCOMPARE(entered->text(QAccessible::Name), QStringLiteral("Carla Dias"));
        QVERIFY(entered->state().checked);
        QCOMPARE(entered->text(QAccessible::Description), QStringLiteral("já registrado hoje"));
        QVERIFY(view->child(0)->text(QAccessible::Description).isEmpty());
        // Ctrl+A leaves the greyed line alone, and a register writes the others only.
        list->setFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        // Six lines less Carla's greyed one leaves 5.
        QCOMPARE(list->checkedNames().size(), 5);
        // A picture is saved only when the environment variable names a folder; an ordinary run
        // goes straight on.
        if (const QString folder = qEnvironmentVariable("TIVELMAR_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(FormChamada->grab().save(folder + QStringLiteral("/chamada.png")));
        QCOMPARE(registerByKeys(), QStringLiteral("5 presenças registradas"));
        // Five rows written now and Carla's from the fixture make 6.
        QCOMPARE(entriesOfToday().size(), 6);
        // The tab order ends on "Sair", which closes the window.
        FormChamada->registerButton()->setFocus();
        key(Qt::Key_Tab);
        QCOMPARE(focused(), FormChamada->closeButton());
        key(Qt::Key_Space);
        QVERIFY(!FormChamada->isVisible());
    }

    // Walks the whole ring of Tab stops forwards and then backwards, starting and ending at the
    // instructor box.
    void tabRunsThroughTheWindowInOrderBothWays()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        addFixture();
        start();
        // On a Sunday the index is 6, past the last button, and value() gives null, which the next
        // lines replace.
        QWidget *weekday = FormChamada->weekdayButtons().value(QDate::currentDate().dayOfWeek() - 1);
        if (todaysWeekday().isEmpty())
            weekday = FormChamada->weekdayButtons().constFirst(); // none checked: the first is the stop
        // The weekday buttons count as one stop, so there are nine in all.
        const QList<QWidget *> order{
            FormChamada->instructorBox(), FormChamada->modalityBox(),    weekday,
            FormChamada->monthBox(),      FormChamada->complementBox(),  FormChamada->studentList(),
            FormChamada->findBox(),       FormChamada->registerButton(), FormChamada->closeButton()};
        QCOMPARE(focused(), order.constFirst());
        // Runs up to and including the size: at i = 9 the remainder 9 % 9 is 0, so the ninth Tab
        // must come back to the instructor box.
        for (qsizetype i = 1; i <= order.size(); ++i) {
            key(Qt::Key_Tab);
            QCOMPARE(focused(), order.at(i % order.size()));
        }
        // The focus is on stop 0 here, so the first Shift+Tab has to wrap to stop 8 and the ninth
        // ends on 0 again.
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            key(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focused(), order.at(i));
        }
    }

    void theChoiceBoxesAreReachedByAltAndReadByTheirLabels_data()
    {
        // Boxes are given by name because the windows do not exist yet when the data rows are
        // built; the test turns the name into a widget after start().
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("letter"); // Alt and this key, from the student list
        QTest::addColumn<QString>("label");
        QTest::newRow("modality") << "modality" << int(Qt::Key_M) << "Modalidade";
        QTest::newRow("month") << "month" << int(Qt::Key_S) << "Mês";
    }
    void theChoiceBoxesAreReachedByAltAndReadByTheirLabels()
    {
        QFETCH(QString, box);
        QFETCH(int, letter);
        QFETCH(QString, label);
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        addFixture();
        start();
        chooseClassByKeys(QString());
        QComboBox *wanted = box == u"month" ? FormChamada->monthBox() : FormChamada->modalityBox();
        // With an empty box the checks below could not tell a label read as the name from a value
        // read as the name.
        QVERIFY(!wanted->currentText().isEmpty());
        key(Qt::Key(letter), Qt::AltModifier);
        QCOMPARE(focused(), wanted);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(wanted);
        QCOMPARE(accessible->text(QAccessible::Name), label); // the label, never the value
        QCOMPARE(accessible->text(QAccessible::Value), wanted->currentText());
    }

    void oneStudentIsToldInTheSingular()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        addFixture();
        start();
        chooseClassByKeys(QString());
        key(Qt::Key_Space); // Ana only
        // Ready before Alt+R, which goes from the list straight to registering without the Tabs of
        // registerByKeys().
        BoxAnswerer answerer;
        key(Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.box().text, QStringLiteral("1 presença registrada"));
        QCOMPARE(entriesOfToday().size(), 1);
        // Ana's line has moved from marked to registered, hence 0 and 1.
        QCOMPARE(
            QAccessible::queryAccessibleInterface(FormChamada->studentList())->text(QAccessible::Description),
            QStringLiteral("5 alunos, 0 marcados, 1 já registrado"));
    }

    // Checks a student through the find box with no class chosen, so that the missing instructor
    // is the reason for the refusal.
    void withoutAnInstructorNothingIsWrittenAndTheFocusGoesThere()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        addFixture();
        start();
        FormChamada->findBox()->setFocus();
        QTest::keyClicks(focused(), QStringLiteral("ana"));
        key(Qt::Key_Return);
        QCOMPARE(FormChamada->studentList()->checkedNames(), QStringList{"Ana Lima"});
        BoxAnswerer answerer;
        key(Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.box().text, QStringLiteral("Escolha o instrutor da turma."));
        QCOMPARE(entriesOfToday().size(), 0);
        // Asks the window for its own focus widget, which is known even if the window is not
        // active again yet after the box closed.
        QCOMPARE(FormChamada->focusWidget(), FormChamada->instructorBox());
    }

    void aTableThatMayOnlyBeReadRefusesTheRollCallWhole()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        addFixture();
        // Counted from the table, so the comparison at the end covers rows of any date and not
        // just today's.
        const int before = m_db->rowCount(attendance);
        // Set before start(), so the windows open the table when it is already read-only.
        m_db->makeReadOnly(attendance);
        start();
        chooseClassByKeys(QString());
        key(Qt::Key_A, Qt::ControlModifier);
        BoxAnswerer answerer;
        key(Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(answerer.answered());
        // The beginning is compared; what follows it may differ, and the whole text is printed on
        // failure.
        QVERIFY2(answerer.box().text.startsWith(
                     QStringLiteral("TablePresencaChamada: Cannot modify a read-only dataset")),
                 qPrintable(answerer.box().text));
        QCOMPARE(answerer.box().icon, QMessageBox::Critical);
        QCOMPARE(m_db->rowCount(attendance), before);
    }

    // Two helper processes call the same 20 classes of 40 pupils, so each of the 800 entries is
    // wanted by both.
    void twoProgramsCallingTheSameClassAtOnceWriteEachStudentOnce()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        const int classes = 20;
        const int pupils = 40;
        for (int i = 1; i <= pupils; ++i)
            m_db->addRow(students,
                         {{"CodigoAluno", double(i)}, {"NomeAluno", QStringLiteral("Aluno %1").arg(i)}});
        const QStringList arguments{m_db->root(), QString::number(classes), QString::number(pupils)};
        test::OtherProgram one(QStringLiteral(TIVELMAR_ROLLCALL_HELPER), arguments, m_db->environment());
        test::OtherProgram two(QStringLiteral(TIVELMAR_ROLLCALL_HELPER), arguments, m_db->environment());
        // Both must report ready before either is told to go; otherwise one could finish while the
        // other was still starting, and they would not compete.
        QCOMPARE(one.line(), QStringLiteral("ready"));
        QCOMPARE(two.line(), QStringLiteral("ready"));
        one.tell(QStringLiteral("go"));
        two.tell(QStringLiteral("go"));
        const QString saidOne = one.line(60000);
        const QString saidTwo = two.line(60000);
        QVERIFY2(saidOne.startsWith(u"wrote ") && saidTwo.startsWith(u"wrote "),
                 qPrintable(saidOne + u'/' + saidTwo + one.errors() + two.errors()));
        // "wrote " has 6 characters, so mid(6) leaves the number. How the work is split is left
        // open, for instance 500 and 300, but the sum must be 800. The row count below checks the
        // same total in the table itself.
        QCOMPARE(saidOne.mid(6).toInt() + saidTwo.mid(6).toInt(), classes * pupils);
        QCOMPARE(m_db->rowCount(attendance), classes * pupils);
    }

    // A class of 20 by the keyboard alone: the instructor's first letter, Tab to the list through
    // the boxes as they stand (a Sunday also chooses a weekday), Ctrl+A, Alt+R, Enter on the box.
    void aClassOfTwentyIsCalledWithNineKeys()
    {
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        m_db->addRow(instructors, {{"NomeInstrutor", "Sensei Kato"}, {"Modalidade", "Karatê"}});
        for (int i = 1; i <= 20; ++i) {
            // Padded to two digits, "Aluno 01" to "Aluno 20", so that name order and number order
            // agree.
            const QString name = QStringLiteral("Aluno %1").arg(i, 2, 10, QChar(u'0'));
            m_db->addRow(students, {{"CodigoAluno", double(i)}, {"NomeAluno", name}});
            m_db->addRow(attendance, {{"NomeAluno", name},
                                      {"NomeInstrutor", "Sensei Kato"},
                                      {"Modalidade", "Karatê"},
                                      {"DataRegistro", isoDaysAgo(7)}});
        }
        start();
        int keys = 0;
        // Counts every key it sends; the final comparison holds only if all keys of this test go
        // through press() or raise the count themselves.
        const auto press = [&](Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            ++keys;
            QTest::keyClick(focused(), pressed, modifiers);
        };
        // One letter is enough because there is a single instructor here; the next line checks
        // that the box completed it.
        press(Qt::Key_S);
        QCOMPARE(FormChamada->instructorBox()->keyValue(), QStringLiteral("Sensei Kato"));
        // To the modality and on to the weekday; the three Tabs further down pass the month and
        // the complement and reach the list.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        if (todaysWeekday().isEmpty())
            press(Qt::Key_Space);
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(focused(), FormChamada->studentList());
        press(Qt::Key_A, Qt::ControlModifier);
        // The box that says how many were written is answered with Enter, as a person does.
        QString said;
        // The timer goes on firing inside the box's own event loop, so it can press Enter while
        // the Alt+R key press is still held up.
        QTimer enter;
        enter.setInterval(5);
        connect(&enter, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Waits until a message box is really visible. Text in said also marks the box as
            // answered, so later ticks send no second Enter and do not raise the count.
            if (!box || !box->isVisible() || !said.isEmpty())
                return;
            said = box->text();
            ++keys;
            QTest::keyClick(box, Qt::Key_Return);
        });
        enter.start();
        press(Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(said, QStringLiteral("20 presenças registradas"));
        QCOMPARE(entriesOfToday().size(), 20);
        // S, two Tabs, three Tabs, Ctrl+A, Alt+R and Enter make 1 + 2 + 3 + 1 + 1 + 1 = 9; Space
        // on a Sunday makes 10.
        QCOMPARE(keys, todaysWeekday().isEmpty() ? 10 : 9);
    }

    // Deterministic on a server: another desk's roll call of the class is under way (it holds the
    // class and has written one student); this desk's waits for it, then writes only the others.
    void aRollCallWaitsForAnotherDesksOfTheSameClass()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"postgresql")
            QSKIP("on table files a write transaction holds the whole file");
        TIVELMAR_REQUIRE_ENGINE(*m_db);
        for (int i = 1; i <= 3; ++i)
            m_db->addRow(students,
                         {{"CodigoAluno", double(i)}, {"NomeAluno", QStringLiteral("Aluno %1").arg(i)}});
        // Reached only on PostgreSQL, after the checks above, since the pointer is followed
        // without a test for null.
        test::PgTestServer &desk = *m_db->server();
        // The lock taken next belongs to the transaction, so it is held until COMMIT.
        QVERIFY(desk.exec(QStringLiteral("BEGIN")));
        // The key has the table's oid, reduced below 2^31, in the upper 32 bits and adds the hash
        // of 'rollcall'. It has to equal the key the roll call itself takes; with another key the
        // helper would not wait and the poll below would time out.
        QVERIFY2(
            desk.exec(QStringLiteral("SELECT pg_advisory_xact_lock((to_regclass('\"Presenca\"')::oid::bigint "
                                     "% 2147483648) * 4294967296 + hashtext('rollcall'))")),
            qPrintable(desk.lastError()));
        // Written but not committed, so the helper cannot see this row while it waits. Its values
        // have to match the helper's first class for Aluno 1 to count as entered.
        QVERIFY2(desk.exec(QStringLiteral("INSERT INTO \"Presenca\" (\"NomeAluno\", \"NomeInstrutor\", "
                                          "\"DiaSemana\", \"Modalidade\", \"Mes\", \"DataRegistro\") "
                                          "VALUES ('Aluno 1', 'Sensei', 'Segunda-Feira', 'Karate', 'Mes 1', "
                                          "CURRENT_DATE)")),
                 qPrintable(desk.lastError()));
        test::OtherProgram other(QStringLiteral(TIVELMAR_ROLLCALL_HELPER),
                                 {m_db->root(), QStringLiteral("1"), QStringLiteral("3")},
                                 m_db->environment());
        QCOMPARE(other.line(), QStringLiteral("ready"));
        other.tell(QStringLiteral("go"));
        // An advisory lock that is not granted shows that the helper has reached the lock and is
        // waiting, which a fixed pause could not prove.
        QTRY_COMPARE_WITH_TIMEOUT(
            desk.scalar(QStringLiteral(
                            "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"))
                .toInt(),
            1, 20000);
        // Frees the lock and makes Aluno 1's row visible, so the helper goes on and finds it.
        QVERIFY(desk.exec(QStringLiteral("COMMIT")));
        // Three pupils less the one already entered leaves 2, and the table ends with 1 + 2 = 3
        // rows.
        QCOMPARE(other.line(), QStringLiteral("wrote 2"));
        QCOMPARE(m_db->rowCount(attendance), 3);
    }
};

TIVELMAR_TEST_MAIN(TestChamada)
#include "tst_chamada.moc"
