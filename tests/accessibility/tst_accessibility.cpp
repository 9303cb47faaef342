/*
 * Checks what assistive technology gets from the program's windows: roles, names, values, the
 * accessible tree and the events sent while keys are pressed. Each test gets a fresh database and
 * event recorder; those that work on the program's own windows fill the tables first and then call
 * start(). problemsIn applies general rules to a whole window, while other tests drive one control
 * and compare its accessible interface with the expected texts. Heard events collect in one static
 * list, so a test clears it just before the step it listens to.
 */
#include "app/startup.h"
#include "app/unitpainelcontroles.h"
#include "boxanswerer.h"
#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/lookuplistmodel.h"
#include "dbcontrols/lookuppopup.h"
#include "dbcontrols/radiogroupbutton.h"
#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "dbcontrols/tdbradiogroup.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "forms/unitchamada.h"
#include "forms/unitfaixas.h"
#include "forms/unitgraduacoes.h"
#include "reports/outputoptionsdialog.h"
#include "reports/pageview.h"
#include "reports/printoutput.h"
#include "reports/reportlayout.h"
#include "reports/reportpreviewdialog.h"
#include "reports/reportstatusdialog.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/messageboxes.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "windowdriving.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <functional>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

using namespace tivelmar;
using tivelmar::test::TestDatabase;

namespace {

/// What the program told assistive technology, as a screen reader's bridge receives it.
struct HeardEvent {
    QAccessible::Event type;
    // An event can stay in the list longer than its object lives. The QPointer then reads null, so
    // it cannot match a new object that happens to get the same address.
    QPointer<QObject> object;
    // Qt gives -1 when an event concerns the object itself and not one of its children.
    int child = -1;
    QString value; // a value change's value, a text update's inserted text
};

// Is Qt's update handler for as long as it lives. Qt takes a plain function pointer without any
// context, which is why the handler and the list it fills are static. The list outlives the
// recorder, so init() has to empty it for each test.
class EventRecorder {
public:
    EventRecorder() { QAccessible::installUpdateHandler(&EventRecorder::record); }
    ~EventRecorder() { QAccessible::installUpdateHandler(nullptr); }
    static QList<HeardEvent> &heard()
    {
        static QList<HeardEvent> events;
        return events;
    }
    static void clear() { heard().clear(); }
    static bool heardValue(QObject *object, QAccessible::Event type, const QString &value)
    {
        return std::any_of(heard().cbegin(), heard().cend(), [&](const HeardEvent &event) {
            return event.object == object && event.type == type && event.value == value;
        });
    }
    static bool heardChild(QObject *object, QAccessible::Event type, int child)
    {
        return std::any_of(heard().cbegin(), heard().cend(), [&](const HeardEvent &event) {
            return event.object == object && event.type == type && event.child == child;
        });
    }

private:
    static void record(QAccessibleEvent *event)
    {
        // The event belongs to the caller and is gone after this call, so what the tests need is
        // copied out. The type tells which event class may be cast to; for the other types the
        // value stays empty.
        HeardEvent heardEvent{event->type(), event->object(), event->child(), {}};
        if (event->type() == QAccessible::ValueChanged)
            heardEvent.value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        else if (event->type() == QAccessible::TextUpdated)
            heardEvent.value = static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
        heard().append(heardEvent);
    }
};

QString studentName(int place)
{
    // Places count from 0 and names from 1: place 99 gives "Aluno 000100". The zeros match the
    // names that fillStudents writes, and with a fixed width the order by name is the order by
    // number, so a place is also a row in a list sorted by name.
    return QStringLiteral("Aluno %1").arg(place + 1, 6, 10, QLatin1Char('0'));
}

QString withoutMarks(QString text)
{
    // Removes the access key marks a button's text carries, since its accessible name comes
    // without them: "Pre&view" is compared as "Preview".
    return text.remove(u'&').trimmed();
}

QString allText(QAccessibleInterface *accessible)
{
    QAccessibleTextInterface *text = accessible->textInterface();
    // A control without a text interface counts as one with no text, so callers can search the
    // result without a check for null.
    return text ? text->text(0, text->characterCount()) : QString();
}

/// The text a control shows on the screen, where it shows one.
QString shownText(QObject *object)
{
    // Asked before QComboBox, because a lookup box is a combo box too and its own shownText() has
    // to win over currentText().
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(object))
        return lookup->shownText();
    if (auto *box = qobject_cast<QComboBox *>(object))
        return box->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(object))
        return spin->text();
    if (auto *label = qobject_cast<QLabel *>(object))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return withoutMarks(button->text());
    // Empty means that there is nothing to compare; problemsIn then leaves out its check of the
    // shown text.
    return {};
}

QString describe(QAccessibleInterface *accessible)
{
    // List rows and similar items have an accessible interface but may have no QObject behind
    // them, so the object is checked before its class and name are used.
    QObject *object = accessible->object();
    return QStringLiteral("%1 '%2' (%3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item"),
             object ? object->objectName() : QString(), accessible->text(QAccessible::Name));
}

/// What a screen reader could not read in a window: walks its accessible tree and names every
/// focusable control without a name, with the role of a window (frame) or a plain filler, or
/// whose shown text is not readable as its name, value or text; every container with the role of
/// a window; every grouping whose name has blanks around it; every control labelled by a
/// grouping (which a reader would say once more with each control).
QStringList problemsIn(QWidget *window)
{
    QStringList problems;
    // Held in a std::function so that the lambda can call itself for the children.
    const std::function<void(QAccessibleInterface *, int)> visit = [&](QAccessibleInterface *node,
                                                                       int depth) {
        const QAccessible::State state = node->state();
        const QAccessible::Role role = node->role();
        const QString name = node->text(QAccessible::Name);
        const QString what = describe(node);
        if (role == QAccessible::Window || role == QAccessible::Border)
            problems.append(what + QStringLiteral(" has the role of a window"));
        if (role == QAccessible::Grouping && name != name.trimmed())
            problems.append(what + QStringLiteral(" is named with blanks"));
        // Looks at the direct children only. A nested grouping may bear the same name; any other
        // child with it would make a reader say the caption twice.
        if (role == QAccessible::Grouping && !name.isEmpty())
            for (int i = 0; i < node->childCount(); ++i)
                if (QAccessibleInterface *child = node->child(i);
                    child && child->role() != QAccessible::Grouping && child->text(QAccessible::Name) == name)
                    problems.append(describe(child) + QStringLiteral(" says its grouping's caption again"));
        // The checks inside are for what a user can land on. Hidden and disabled controls are
        // passed over, but their children are still visited below.
        if (state.focusable && !state.invisible && !state.disabled) {
            for (const auto &[label, relation] : node->relations(QAccessible::Label))
                if (label && label->role() == QAccessible::Grouping)
                    problems.append(what + QStringLiteral(" is labelled by the grouping ") + describe(label));
            if (name.trimmed().isEmpty())
                problems.append(what + QStringLiteral(" has no name"));
            if (role == QAccessible::Client)
                problems.append(what + QStringLiteral(" has no role of its own"));
            const QString shown = shownText(node->object()).trimmed();
            const QString value = node->text(QAccessible::Value);
            // One place is enough, because controls tell their text in different ways: a button as
            // its name, a combo box as its value, an edit through its text interface. A box
            // labelled "Format" that shows "PDF" passes by its value.
            if (!shown.isEmpty() && !name.contains(shown) && !value.contains(shown) &&
                !allText(node).contains(shown))
                problems.append(what + QStringLiteral(" shows '%1' but reads '%2'").arg(shown, value));
        }
        // Comes after the checks above, so the list itself is still tested. Going on into its
        // children could mean a visit to a very large number of rows.
        if (role == QAccessible::List || role == QAccessible::Table)
            return; // the rows of a list are read as the list tells them (tested on their own)
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                visit(child, depth + 1);
    };
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    // Starts with the children, because the top window itself may rightly have the role of a
    // window, which visit reports as a problem.
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface *child = root->child(i))
            visit(child, 1);
    return problems;
}

/// Walks the message box that opens inside open() and answers it with Esc.
QStringList problemsInBox(const std::function<void()> &open)
{
    // Stays the result unless the timer finds a box, so an open() that shows nothing fails the
    // test and does not pass with an empty list.
    QStringList problems = {QStringLiteral("no box opened")};
    QTimer timer;
    timer.setInterval(5);
    // A modal box keeps open() from returning until it is answered, so the box has to be examined
    // from its event loop. The timer tries every 5 milliseconds until the box is visible, stops
    // itself so that the walk happens once, and presses Esc, which lets open() return.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer.stop();
        problems = problemsIn(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    timer.start();
    open();
    return problems;
}

std::vector<ReportPage> blankPages(int count)
{
    return std::vector<ReportPage>(size_t(count));
}

QSizeF a4()
{
    // Page sizes are given in report units, so the 210 by 297 millimetres are multiplied by the
    // units in one millimetre.
    return QSizeF(210, 297) * ReportGenerator::unitsPerMillimetre;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Filled by start() and not by init(), so that a test can put its rows into the tables before
    // the windows are made.
    std::unique_ptr<WindowSet> m_windows;
    std::unique_ptr<EventRecorder> m_events;

    void start() { test::makeWindows(m_windows); }
    // A failed QVERIFY leaves only the function it stands in: the failure is recorded, but the
    // test that called this helper runs on.
    void open(QWidget *window) { QVERIFY(test::showActive(window)); }
    TForm *attendance() const { return FormPresenca; }
    template <class T> T *in(TForm *window, const char *name) const
    {
        return window->component<T>(QString::fromLatin1(name));
    }
    TDBLookupComboBox *studentBox() const
    {
        return in<TDBLookupComboBox>(attendance(), "DBLookupComboBoxAluno");
    }
    TDBRadioGroup *weekdays() const { return in<TDBRadioGroup>(attendance(), "DBRadioGroupDiaSemana"); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The receiver is looked up anew for each key, so a key that moves the focus also decides
        // where the next one goes. Some widget must have the focus.
        QTest::keyClick(focused(), key, modifiers);
    }
    void fillStudents(int count)
    {
        // One statement makes all the rows, which keeps 100000 students affordable. The recursion
        // starts from 1 without a condition, so count must be at least 1. The printf pattern has
        // to agree with studentName.
        m_db->exec(
            QStringLiteral("Alunos.DB"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO Alunos (CodigoAluno, NomeAluno) "
                           "SELECT i, printf('Aluno %06d', i) FROM n"),
            {count});
    }
    void addInstructor(const QString &name, const QString &modality)
    {
        m_db->addRow(QStringLiteral("Instrutores.DB"), {{"NomeInstrutor", name}, {"Modalidade", modality}});
    }
    /// The open list of a lookup box as its box's child, nullptr when the box has none.
    QAccessibleInterface *listOf(QWidget *box) const
    {
        // The list is found by its role among the box's accessible children, so nullptr also
        // serves the tests as the sign that the list is closed.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
        for (int i = 0; i < accessible->childCount(); ++i)
            if (QAccessibleInterface *child = accessible->child(i);
                child && child->role() == QAccessible::List)
                return child;
        return nullptr;
    }
    /// A window of the program, shown; the message boxes are walked while open() runs.
    QStringList problemsOfWindow(const QString &window)
    {
        // The box names come first, since these boxes are opened and answered inside problemsInBox
        // and are not windows that open() could show. The dialogs below live on the stack; the
        // problems are plain strings, so they can be returned after the dialog is gone.
        if (window == u"message box")
            return problemsInBox([] { showMessage(QStringLiteral(" Registro Salvo com sucesso")); });
        if (window == u"confirmation box")
            return problemsInBox([] { confirm(QStringLiteral("Deseja excluir este registro?")); });
        if (window == u"error box")
            return problemsInBox([] {
                TApplication::showException(
                    EDatabaseError(QStringLiteral("TableAlunos: Field 'x' not found")));
            });
        if (window == u"output options") {
            OutputOptionsDialog options;
            open(&options);
            return problemsIn(&options);
        }
        if (window == u"report status") {
            ReportStatusDialog status(QStringLiteral("Relatório de Alunos"));
            status.showCentred();
            status.setProgress(2, 5);
            // QVERIFY contains a bare return, which does not compile in a function that returns a
            // list; the lambda gives it a function of its own to return from.
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&status)); }();
            return problemsIn(&status);
        }
        if (window == u"report preview") {
            ReportPreviewDialog preview(blankPages(5), a4(), QPageLayout(), QStringLiteral("Relatório"));
            open(&preview);
            return problemsIn(&preview);
        }
        TForm *form =
            window == u"control panel" ? static_cast<TForm *>(FormControle) : registrationWindow(window);
        open(form);
        return problemsIn(form);
    }
    static TForm *registrationWindow(const QString &window)
    {
        // The casts give the branches one common type, which the conditional operator needs. The
        // last branch takes every name not listed, "attendance window" among them, so a misspelled
        // name would test the attendance window.
        return window == u"student window"      ? static_cast<TForm *>(FormCadastroAluno)
               : window == u"instructor window" ? static_cast<TForm *>(FormCadastroInstrutor)
               : window == u"promotions window" ? static_cast<TForm *>(FormGraduacoes)
               : window == u"belts window"      ? static_cast<TForm *>(FormFaixas)
               : window == u"roll call window"  ? static_cast<TForm *>(FormChamada)
                                                : static_cast<TForm *>(FormPresenca);
    }
    /// The window's widgets that Tab can reach: visible, enabled, taking the focus by Tab.
    static QSet<QWidget *> tabStops(QWidget *window)
    {
        QSet<QWidget *> stops;
        // A widget with a focus proxy hands the focus on to another widget, so counting it would
        // add a stop that never shows up as the focus widget.
        for (QWidget *widget : window->findChildren<QWidget *>())
            if (widget->isVisibleTo(window) && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
                stops.insert(widget);
        return stops;
    }
    QList<QWidget *> cycle(Qt::KeyboardModifiers modifiers)
    {
        // Starts with the widget that has the focus and presses Tab until it comes round again, so
        // the start is listed once. The focus is then back where it began. The limit of 200 ends
        // the loop when the focus never returns, for instance when it is caught between two other
        // widgets.
        QList<QWidget *> seen{focused()};
        for (int i = 0; i < 200; ++i) {
            key(Qt::Key_Tab, modifiers);
            if (focused() == seen.front())
                break;
            seen.append(focused());
        }
        return seen;
    }

private slots:
    void initTestCase()
    {
        test::prepareWindowTests();
        // As a screen reader's bridge does when a reader starts: the program then tells its events.
        QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        // Qt passes on no accessibility updates while accessibility is inactive, so without this
        // the recorder would hear nothing. A failure in initTestCase keeps all the tests from
        // running.
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
    }
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_events = std::make_unique<EventRecorder>();
        EventRecorder::clear();
    }
    void cleanup()
    {
        // The windows go first, while the recorder and the database they were made with still
        // exist.
        m_windows.reset();
        m_events.reset();
        m_db.reset();
    }

    void everyWindowReadsForAssistiveTechnology_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *window :
             {"control panel", "student window", "instructor window", "attendance window",
              "promotions window", "belts window", "roll call window", "output options", "report status",
              "report preview", "message box", "confirmation box", "error box"})
            QTest::newRow(window) << QString::fromLatin1(window);
    }
    void everyWindowReadsForAssistiveTechnology()
    {
        QFETCH(QString, window);
        fillStudents(3);
        addInstructor(QStringLiteral("Sensei Kato"), QStringLiteral("Kumite"));
        // problemsIn compares only texts that are not empty. This entry, like the student and
        // instructor above, gives the boxes something to show; blank windows would pass those
        // checks without testing much.
        m_db->addRow(QStringLiteral("Presenca.DB"), {{"NomeAluno", studentName(1)},
                                                     {"NomeInstrutor", "Sensei Kato"},
                                                     {"Modalidade", "Kumite"},
                                                     {"DiaSemana", "Quarta-feira"},
                                                     {"Mes", "Abril"},
                                                     {"Complemento", "faixa nova"}});
        start();
        const QStringList problems = problemsOfWindow(window);
        // All problems are reported together, one to a line, so a failing window is described in a
        // single run.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void aLookupBoxReadsTheValueChosen_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        // "down" is one Down key on the closed box and "list" is a choice in the opened list; any
        // other value is typed as it stands.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("student by Down") << "DBLookupComboBoxAluno"
                                         << "Aluno"
                                         << "down" << studentName(0);
        // The list opens on its first row and the test presses Down once, so the second entry is
        // expected: place 1, "Aluno 000002". The instructor and month rows that use the list
        // follow the same count.
        QTest::newRow("student from the list") << "DBLookupComboBoxAluno"
                                               << "Aluno"
                                               << "list" << studentName(1);
        // Typed in small letters but expected as "Aluno 000003": the value read has to be the
        // entry as stored, not the keys as typed.
        QTest::newRow("student by typing") << "DBLookupComboBoxAluno"
                                           << "Aluno"
                                           << "aluno 000003" << studentName(2);
        QTest::newRow("instructor from the list") << "DBLookupComboBoxInstrutor"
                                                  << "Instrutor"
                                                  << "list"
                                                  << "Sensei Lee";
        QTest::newRow("modality by Down") << "DBLookupComboBox1"
                                          << "Nodalidades"
                                          << "down"
                                          << "Kumite";
        QTest::newRow("modality by typing") << "DBLookupComboBox1"
                                            << "Nodalidades"
                                            << "kat"
                                            << "Kata";
        QTest::newRow("month from the list") << "DBComboBoxMes"
                                             << "Mês"
                                             << "list"
                                             << "Fevereiro";
        QTest::newRow("month by typing") << "DBComboBoxMes"
                                         << "Mês"
                                         << "jun"
                                         << "junho";
    }
    void aLookupBoxReadsTheValueChosen()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(QString, how);
        QFETCH(QString, chosen);
        fillStudents(3);
        addInstructor(QStringLiteral("Sensei Kato"), QStringLiteral("Kumite"));
        addInstructor(QStringLiteral("Sensei Lee"), QStringLiteral("Kata"));
        start();
        open(attendance());
        auto *widget = attendance()->findChild<QComboBox *>(box);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(accessible->role(), QAccessible::ComboBox);
        QCOMPARE(accessible->text(QAccessible::Name), label);
        // No attendance entry exists yet, so the box starts empty and any value found later comes
        // from the choice made here.
        QCOMPARE(accessible->text(QAccessible::Value), QString());
        // Opening the window and moving the focus send events too; from here on only those of the
        // choice are in the list.
        EventRecorder::clear();

        if (how == u"down") {
            key(Qt::Key_Down);
        } else if (how == u"list") {
            key(Qt::Key_Down, Qt::AltModifier);
            QAccessibleInterface *list = listOf(widget);
            QVERIFY(list);
            QCOMPARE(list->parent()->object(), widget);
            key(Qt::Key_Down);
            // The selection may reach the accessible table only after some events have been
            // handled, so it is waited for. Without the wait, front() on an empty list would be
            // undefined.
            QTRY_VERIFY(list->tableInterface() && !list->tableInterface()->selectedCells().isEmpty());
            QCOMPARE(list->tableInterface()->selectedCells().front()->text(QAccessible::Name), chosen);
            key(Qt::Key_Return);
            // Waits until the box has lost its list child, so the value is read after the list has
            // closed.
            QTRY_VERIFY(!listOf(widget));
        } else {
            QTest::keyClicks(focused(), how);
        }
        QCOMPARE(accessible->text(QAccessible::Value), chosen);
        QCOMPARE(allText(accessible), chosen);
        QCOMPARE(accessible->text(QAccessible::Name), label); // the label, never the value
        // Both events must carry the whole chosen text. With "kat" typed, updates for the single
        // letters are not enough: one has to say "Kata".
        QVERIFY(EventRecorder::heardValue(widget, QAccessible::ValueChanged, chosen));
        QVERIFY(EventRecorder::heardValue(widget, QAccessible::TextUpdated, chosen));
    }

    void theOpenListTellsEveryRowOfTheTable_data()
    {
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("current"); // the place of the entry's student, -1 for none
        QTest::newRow("123 students, none chosen") << 123 << -1;
        QTest::newRow("123 students, the 100th chosen") << 123 << 99;
        QTest::newRow("100000 students, none chosen") << 100000 << -1;
        QTest::newRow("100000 students, the 50000th chosen") << 100000 << 49999;
    }
    void theOpenListTellsEveryRowOfTheTable()
    {
        QFETCH(int, students);
        QFETCH(int, current);
        fillStudents(students);
        // An attendance entry makes the box start with that student chosen; with -1 the table
        // stays empty and so does the box.
        if (current >= 0)
            m_db->addRow(QStringLiteral("Presenca.DB"), {{"NomeAluno", studentName(current)}});
        start();
        open(attendance());
        QVERIFY(!listOf(studentBox()));

        QTest::mouseClick(studentBox(), Qt::LeftButton);
        QVERIFY(studentBox()->isListOpen());
        QAccessibleInterface *list = listOf(studentBox());
        QVERIFY(list);
        QCOMPARE(list->parent()->object(), studentBox());
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Aluno"));
        QAccessibleTableInterface *table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), students);
        QCOMPARE(list->childCount(), students);
        // The accessible table tells the full number of students, while the model behind the view
        // holds only the rows read so far. The test keeps both counts, since a reader needs the
        // first and a quick opening depends on the second.
        const QAbstractItemModel *model = studentBox()->popup()->view()->model();
        const int read = model->rowCount();
        QVERIFY(read <= 2 * LookupListModel::pageSize); // rows are still read a page at a time

        // With no student chosen the list is expected to open on its first row: -1 becomes 0, and
        // 99 stays 99.
        const int selected = std::max(0, current);
        const QList<QAccessibleInterface *> cells = table->selectedCells();
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.front()->text(QAccessible::Name), studentName(selected));
        // The same row is asked for by several routes, because a reader may use any of them: the
        // cell's row, its index among the children, its state and the list's focus child must
        // agree.
        QCOMPARE(cells.front()->tableCellInterface()->rowIndex(), selected);
        QCOMPARE(list->indexOfChild(cells.front()), selected);
        QVERIFY(cells.front()->state().selected);
        QVERIFY(cells.front()->state().focused);
        QCOMPARE(list->focusChild(), cells.front());
        QVERIFY(EventRecorder::heardChild(studentBox()->popup()->view(), QAccessible::Focus, selected));

        // A row far from those read is read for itself; the list keeps what it had.
        QCOMPARE(list->child(students - 1)->text(QAccessible::Name), studentName(students - 1));
        QCOMPARE(list->child(0)->text(QAccessible::Name), studentName(0));
        QVERIFY(!list->child(students - 1)->state().selected);
        // Reading the last student above must not have made the model load the rows in between, so
        // its count is the same as before.
        QCOMPARE(model->rowCount(), read);
        // One past the last row is out of range and has to give null, not a made-up row.
        QCOMPARE(list->child(students), nullptr);

        EventRecorder::clear();
        key(Qt::Key_Down);
        // From the 100th student, place 99, Down leads to place 100; with none chosen it leads
        // from 0 to 1.
        QCOMPARE(table->selectedRows(), QList<int>{selected + 1});
        QVERIFY(EventRecorder::heardChild(studentBox()->popup()->view(), QAccessible::Focus, selected + 1));
        key(Qt::Key_End);
        // End has to reach the last student of the table, not the last row read so far, and the
        // count told must not change on the way.
        QCOMPARE(table->selectedRows(), QList<int>{students - 1});
        QCOMPARE(table->selectedCells().front()->text(QAccessible::Name), studentName(students - 1));
        QCOMPARE(table->rowCount(), students);
        key(Qt::Key_Home);
        QCOMPARE(table->selectedRows(), QList<int>{0});

        key(Qt::Key_Escape);
        QVERIFY(!studentBox()->isListOpen());
        QVERIFY(!listOf(studentBox()));
    }

    void theWeekdayGroupIsReachedByTabAndChosenByTheArrows()
    {
        fillStudents(1);
        // The entry names a student but no weekday, so the group starts with no button checked and
        // an item index of -1.
        m_db->addRow(QStringLiteral("Presenca.DB"), {{"NomeAluno", studentName(0)}});
        start();
        open(attendance());
        QCOMPARE(focused(), studentBox());
        QCOMPARE(weekdays()->itemIndex(), -1);

        key(Qt::Key_Tab);
        QList<RadioGroupButton *> buttons = weekdays()->buttons();
        QCOMPARE(focused(), buttons.at(0));
        QCOMPARE(weekdays()->itemIndex(), -1); // reaching the group chooses nothing
        QAccessibleInterface *first = QAccessible::queryAccessibleInterface(buttons.at(0));
        QCOMPARE(first->role(), QAccessible::RadioButton);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Segunda-Feira"));
        QVERIFY(first->state().focused);
        QVERIFY(!first->state().checked);
        QCOMPARE(first->parent()->role(), QAccessible::Grouping);
        QCOMPARE(first->parent()->text(QAccessible::Name), QStringLiteral("Dias da semana"));

        // Unlike Tab, an arrow both moves and chooses: the focus goes from place 0 to place 1,
        // that button is checked, and the table goes into its edit state.
        key(Qt::Key_Down);
        QCOMPARE(focused(), buttons.at(1));
        QCOMPARE(weekdays()->itemIndex(), 1);
        QVERIFY(QAccessible::queryAccessibleInterface(buttons.at(1))->state().checked);
        QCOMPARE(in<TTable>(attendance(), "TablePresenca")->state(), TTable::State::Edit);
        key(Qt::Key_Right);
        // Right moves by two places, from 1 to 3, where Down moved by one.
        QCOMPARE(focused(), buttons.at(3));
        QCOMPARE(weekdays()->itemIndex(), 3);

        // One Shift+Tab leaves the whole group, whichever button had the focus: the group is a
        // single stop, and coming back leads to the checked button and not to the first.
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), studentBox());
        key(Qt::Key_Tab);
        QCOMPARE(focused(), buttons.at(3)); // now the checked button is the stop
        key(Qt::Key_Tab);
        QCOMPARE(focused(), in<QWidget>(attendance(), "DBLookupComboBoxInstrutor"));
        // Place 3, counted from "Segunda-Feira" at 0, is "Quinta-feira", so the choice made with
        // the arrows has reached the field.
        QCOMPARE(in<TTable>(attendance(), "TablePresenca")
                     ->fieldByName(QStringLiteral("DiaSemana"))
                     ->displayText(),
                 QStringLiteral("Quinta-feira"));
    }

    void registrationWindowsReachEveryBoxAndButtonByTabBothWays_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *window : {"student window", "instructor window", "attendance window",
                                   "promotions window", "belts window"})
            QTest::newRow(window) << QString::fromLatin1(window);
    }
    void registrationWindowsReachEveryBoxAndButtonByTabBothWays()
    {
        QFETCH(QString, window);
        fillStudents(2);
        start();
        TForm *form = registrationWindow(window);
        open(form);
        const QSet<QWidget *> stops = tabStops(form);
        // Without this, a window in which no button is found would pass the loop below unchecked.
        QVERIFY(!form->findChildren<TBitBtn *>().isEmpty());
        for (TBitBtn *button : form->findChildren<TBitBtn *>())
            QVERIFY2(!button->isEnabled() || stops.contains(button), qPrintable(button->objectName()));

        const QList<QWidget *> forward = cycle(Qt::NoModifier);
        // Comparing as sets shows that no stop is missed and none is extra, but it hides repeats;
        // the sizes compared next show that each stop came up once.
        QCOMPARE(QSet<QWidget *>(forward.cbegin(), forward.cend()), stops);
        QCOMPARE(forward.size(), stops.size()); // each once
        QList<QWidget *> backward = cycle(Qt::ShiftModifier);
        // Both rounds begin at the same widget. Forward A B C D comes back as A D C B, so only the
        // part after the first entry is reversed before the two are compared.
        std::reverse(backward.begin() + 1, backward.end());
        QCOMPARE(backward, forward);
    }

    void outputOptionsOpensOnTheChosenDestinationAndNamesBoxesByTheirLabels()
    {
        OutputOptionsDialog options;
        open(&options);
        auto *preview = qobject_cast<QRadioButton *>(focused());
        QVERIFY(preview);
        QCOMPARE(preview->text(), QStringLiteral("Pre&view"));
        QVERIFY(preview->isChecked());

        const auto byName = [&](QAccessible::Role role, const QString &name) -> QAccessibleInterface * {
            for (QWidget *widget : options.findChildren<QWidget *>()) {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
                // Role and name are both asked for, since a label next to a box can bear the same
                // name as the box it labels.
                if (accessible && accessible->role() == role && accessible->text(QAccessible::Name) == name)
                    return accessible;
            }
            return nullptr;
        };
        QAccessibleInterface *format = byName(QAccessible::ComboBox, QStringLiteral("Format"));
        QVERIFY(format);
        QCOMPARE(format->text(QAccessible::Value), QStringLiteral("PDF"));
        QCOMPARE(allText(format), QStringLiteral("PDF"));
        QVERIFY(byName(QAccessible::ComboBox, QStringLiteral("Name")));
        QAccessibleInterface *allPages = byName(QAccessible::RadioButton, QStringLiteral("All pages"));
        QVERIFY(allPages);
        // The button's own name stays "All pages"; the heading "Page range" has to come as a
        // separate label relation, and as the only one.
        QStringList labels;
        for (const auto &[label, relation] : allPages->relations(QAccessible::Label))
            labels.append(label->text(QAccessible::Name));
        QCOMPARE(labels, QStringList{QStringLiteral("Page range")});
    }

    void thePreviewTellsThePageItShows()
    {
        ReportPreviewDialog preview(blankPages(5), a4(), QPageLayout(), QStringLiteral("Relatório"));
        open(&preview);
        auto *view = preview.findChild<PageView *>();
        QVERIFY(view);
        QCOMPARE(focused(), view); // the window opens on the page, which a reader names
        QAccessibleInterface *page = QAccessible::queryAccessibleInterface(view);
        QCOMPARE(page->role(), QAccessible::Graphic);
        QCOMPARE(page->text(QAccessible::Name), QStringLiteral("Page 1 of 5"));
        QAccessibleInterface *indicator = nullptr;
        // The indicator is found by how its text begins, because the test knows no object name for
        // it. The page view is not a QLabel, so it cannot be picked here although its name is the
        // same.
        for (QLabel *label : preview.findChildren<QLabel *>())
            if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
                accessible->text(QAccessible::Name).startsWith(u"Page"))
                indicator = accessible;
        QVERIFY(indicator);
        QCOMPARE(indicator->role(), QAccessible::StaticText);
        QCOMPARE(indicator->text(QAccessible::Name), QStringLiteral("Page 1 of 5"));

        EventRecorder::clear();
        // Sent to the dialog and not to the page view, so the dialog itself has to handle the key.
        // Two presses lead from page 1 to page 3.
        QTest::keyClick(&preview, Qt::Key_PageDown);
        QTest::keyClick(&preview, Qt::Key_PageDown);
        QCOMPARE(indicator->text(QAccessible::Name), QStringLiteral("Page 3 of 5"));
        QCOMPARE(page->text(QAccessible::Name), QStringLiteral("Page 3 of 5"));
        // The name of the view itself has changed, hence -1 as the child. Without this event a
        // reader would not learn that the page is another one.
        QVERIFY(EventRecorder::heardChild(view, QAccessible::NameChanged, -1));
        QTest::keyClick(&preview, Qt::Key_End);
        QCOMPARE(page->text(QAccessible::Name), QStringLiteral("Page 5 of 5"));

        // The arrows still scroll the page, which has the focus.
        auto *scroll = preview.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The page has to be taller than its viewport, or Down would have nothing to scroll and
        // the last check could not hold.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QTest::keyClick(focused(), Qt::Key_Down);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
    }

    void aPrintJobIsNamedByTheReportTitle()
    {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("job.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printPages(blankPages(2), a4(), printer, PrintRange{}, QStringLiteral("Relatório de Alunos"));
        // Asks the printer first and then the finished file, so the test shows that the title was
        // set and also that it was written to the PDF.
        QCOMPARE(printer.docName(), QStringLiteral("Relatório de Alunos"));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        // pdfinfo has to be installed and on the search path; if it cannot be started,
        // waitForFinished returns false and the test fails here.
        QVERIFY(info.waitForFinished(60000));
        QVERIFY(
            QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Relatório de Alunos")));
    }
};

// The .moc file included below holds the meta-object code of the test class, which is needed
// because a class with Q_OBJECT is declared in this source file and not in a header.
TIVELMAR_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
