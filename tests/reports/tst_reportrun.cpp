/*
 * Runs reports from the menu of the FormControle window and checks the outcome in the PDF's text,
 * the message boxes, the database rows and the state of the tables the windows share. Triggering a
 * menu entry returns only when the run is over, so whatever answers its windows has to exist
 * beforehand: RunAnswerer polls from a timer and handles the options and the preview, BoxAnswerer
 * handles the message boxes. init() gives each test a new database with five students and the
 * default project, a test then alters either of them, and start() shows the windows. cleanup()
 * takes the windows down before the database. Output files share one folder for the whole class,
 * so a test that expects no replace question needs a file name of its own.
 */
#include "app/startup.h"
#include "app/unitpainelcontroles.h"
#include "boxanswerer.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/tdbedit.h"
#include "forms/unitcadastroaluno.h"
#include "pdftext.h"
#include "reports/outputoptionsdialog.h"
#include "reports/reportpreviewdialog.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "windowdriving.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::pdfPages;
using tivelmar::test::TestDatabase;

namespace {

// The report project's place inside the test database's folder. placeProject() writes it there,
// and tests edit it, remove it or expect it in an error text, so it has to be the very path the
// program looks under.
QString projectPath(const TestDatabase &db)
{
    return db.root() + QStringLiteral("/D/Dirizazuvize/Fontes/RelatorioAlunos.rav");
}

// Finds a button by its exact text, the access key's ampersand included: "&File" matches, "File"
// does not. Gives null when no child has that text.
template <class T> T *childWithText(QWidget *window, const QString &text)
{
    // findChildren goes through all levels, so a button inside a group box is found as well; of
    // two with the same text the first one found is taken.
    for (T *child : window->findChildren<T *>())
        if (child->text() == text)
            return child;
    return nullptr;
}

/// Answers the windows of a report run as a user would: in "Output Options" it clicks the
/// destination (File with a path typed into "File name", or Preview) and OK, or Cancel;
/// a preview is handed to onPreview and then closed.
class RunAnswerer : public QObject {
public:
    // File types the path given to the constructor, Preview and Cancel ignore it. Only Preview and
    // File end in OK.
    enum class Choice { File, Preview, Cancel };

    // Works from the moment it is made until it goes out of scope. It must be made before the menu
    // entry is triggered, since the code after trigger() does not run until the windows have
    // closed.
    RunAnswerer(Choice choice, QString path = {})
        : m_choice(choice)
        , m_path(std::move(path))
    {
        // The modal loops of the dialogs still deliver timer events, which is what lets tick() act
        // while the test itself is held inside trigger().
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        // A short report may show and hide its status window between two ticks: its showing
        // is caught as it happens.
        qApp->installEventFilter(this);
    }

    // Counts options windows, not answers: one that stays up after a refused name still counts
    // once, because m_handled keeps it from being taken again.
    int optionsSeen = 0;
    // Starts as true, so a test that expects the printer to be disabled cannot pass merely because
    // the options never came up.
    bool printerEnabled = true;
    // Read before anything is clicked, so it tells what the dialog itself proposes.
    bool previewChosenAtFirst = false;
    // Set from two places, the event filter and tick(); either is enough. A test that expects no
    // run checks that it stayed false.
    bool statusSeen = false;
    // Latches at the first page made, so whileGenerating is called at most once per answerer.
    bool generatingSeen = false;
    // Stays false with Cancel, which presses no access keys. With Preview both keys have to work.
    bool accessKeysWorked = false;
    // Called inside the preview's modal loop. Results are best kept in the test's own variables
    // and compared after trigger(), since a failed QVERIFY in the callback returns from the
    // callback alone.
    std::function<void(ReportPreviewDialog &)> onPreview;
    // Called from the timer while the report is under way; it may open modal windows and wait in
    // event loops of its own.
    std::function<void()> whileGenerating;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and so sees the events of every object in the main
        // thread; only the showing of the status window matters here.
        if (event->type() == QEvent::Show && watched->objectName() == u"ReportStatus")
            statusSeen = true;
        // False lets the event travel on to its receiver; true would swallow it, and the windows
        // would no longer work.
        return false;
    }

private:
    // One round of looking: first the status window, for the progress of the run, then the active
    // modal window, for something to answer. Both are looked at each time because a round may find
    // either, both or none.
    void tick()
    {
        // Looked up among all top-level windows, since it need not be the active modal one, and a
        // hidden one left over does not count.
        QWidget *status = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == u"ReportStatus" && window->isVisible())
                status = window;
        if (status)
            statusSeen = true;
        // Once a page is made, the report has begun reading its rows.
        const auto *progress = status ? status->findChild<QProgressBar *>() : nullptr;
        // Zero still means no page, and without a status window or a bar in it there is nothing to
        // go by.
        if (progress && progress->value() >= 1 && !generatingSeen) {
            // Set before the call: a tick arriving from an event loop inside the callback would
            // otherwise start it a second time.
            generatingSeen = true;
            if (whileGenerating)
                whileGenerating();
        }
        QWidget *modal = QApplication::activeModalWidget();
        // A window already answered may stay on the screen for many ticks, while keys are waited
        // for or after a refused name. Skipping it keeps the clicks from being repeated on it.
        if (!modal || !modal->isVisible() || modal == m_handled)
            return;
        if (modal->objectName() == u"OutputOptions") {
            // Noted before answering, because answerOptions() waits in the event loop and further
            // ticks can arrive in the middle of it.
            m_handled = modal;
            ++optionsSeen;
            answerOptions(modal);
        } else if (auto *preview = qobject_cast<ReportPreviewDialog *>(modal)) {
            m_handled = modal;
            if (onPreview)
                onPreview(*preview);
            // Ends the preview's modal loop once the callback is through; without it trigger()
            // would never return.
            preview->accept();
        }
    }

    /// Alt+letter as a person presses it, in the active window; true once the button it names
    /// is checked (a button pressed by its access key clicks a moment later).
    static bool accessKey(QWidget *window, Qt::Key key, const QString &caption)
    {
        // Keys go to the active window only, so the window is brought forward first; if that fails
        // the key is not sent and the result is false.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        // Sent to the widget that has the focus, as the keyboard would do, so the dialog's own
        // handling of access keys is what gets tested and not a direct click on the button.
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QRadioButton *button = childWithText<QRadioButton>(window, caption);
        // Gives up after Qt's default waiting time and then returns false, so a key without effect
        // shows up as accessKeysWorked being false.
        return QTest::qWaitFor([button] { return button->isChecked(); });
    }

    // Notes the dialog's initial state first, then plays the choice. Cancel leaves early; File and
    // Preview meet again at the OK button.
    void answerOptions(QWidget *options)
    {
        printerEnabled = childWithText<QRadioButton>(options, QStringLiteral("&Printer"))->isEnabled();
        previewChosenAtFirst = childWithText<QRadioButton>(options, QStringLiteral("Pre&view"))->isChecked();
        if (m_choice == Choice::Cancel) {
            QTest::mouseClick(childWithText<QPushButton>(options, QStringLiteral("Cancel")), Qt::LeftButton);
            return;
        }
        // Preview is already the proposal, so clicking OK alone would not show that the radio
        // buttons are obeyed.
        if (m_choice == Choice::Preview) {
            // Away to File and back by the access keys: the run must still go to preview.
            accessKeysWorked = accessKey(options, Qt::Key_F, QStringLiteral("&File")) &&
                               accessKey(options, Qt::Key_V, QStringLiteral("Pre&view"));
        }
        if (m_choice == Choice::File) {
            // The destination is chosen by its access key, as on the keyboard.
            accessKeysWorked = accessKey(options, Qt::Key_F, QStringLiteral("&File"));
            // The accessible name tells the path's box from other line edits in the dialog, among
            // them ones that may sit inside compound controls.
            QLineEdit *name = nullptr;
            for (QLineEdit *edit : options->findChildren<QLineEdit *>())
                if (edit->accessibleName() == u"File name")
                    name = edit;
            QTest::mouseClick(name, Qt::LeftButton);
            // End followed by Shift+Home selects the whole proposed path, so the typed one
            // replaces it. Typing without the selection would run the two together.
            QTest::keyClick(name, Qt::Key_End);
            QTest::keyClick(name, Qt::Key_Home, Qt::ShiftModifier);
            QTest::keyClicks(name, m_path);
        }
        // If the dialog refuses the name or asks about replacing a file, this click opens a
        // message box, which a BoxAnswerer in the test has to answer.
        QTest::mouseClick(childWithText<QPushButton>(options, QStringLiteral("OK")), Qt::LeftButton);
    }

    Choice m_choice;
    // Typed into the box exactly as given; the tests pass absolute paths below m_out, apart from
    // the one that passes the folder itself.
    QString m_path;
    QTimer m_timer;
    // A QPointer turns null when the dialog is destroyed. A plain pointer could equal the address
    // of a later dialog, which would then be left unanswered.
    QPointer<QWidget> m_handled;
};

} // namespace

// The slots named init and cleanup run around each test, and once for each data row, so no rows or
// cursor positions carry over. Only m_out outlives a single test.
class TestReportRun : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db so that it is destroyed first should cleanup() not have run: the
    // windows' tables work on that database.
    std::unique_ptr<WindowSet> m_windows;
    QTemporaryDir m_out;

    // Only the number and the name vary; tests count on the fixed values, such as the belt
    // "Amarela" and the start date 2025-02-03, printed as 03/02/2025. Nothing here refuses a
    // number already in use, and one test does add 1 and 2 a second time.
    void addStudent(int code, const QString &name)
    {
        m_db->addRow(QStringLiteral("Alunos.DB"),
                     {{QStringLiteral("CodigoAluno"), double(code)},
                      {QStringLiteral("NomeAluno"), name},
                      {QStringLiteral("SexoAluno"), QStringLiteral("Feminino")},
                      {QStringLiteral("FaixaAluno"), QStringLiteral("Amarela")},
                      {QStringLiteral("DataInicioAluno"), QStringLiteral("2025-02-03")},
                      {QStringLiteral("PesoAluno"), 61.5},
                      {QStringLiteral("Fone1Aluno"), 11987654321.0},
                      {QStringLiteral("CidadeAluno"), QStringLiteral("Campinas")}});
    }
    // Carries no registration date, which the attendance report does not need; the absence test
    // makes its own entries with dates.
    void addEntry(const QString &student)
    {
        m_db->addRow(QStringLiteral("Presenca.DB"),
                     {{QStringLiteral("NomeAluno"), student},
                      {QStringLiteral("NomeInstrutor"), QStringLiteral("Sensei Kato")},
                      {QStringLiteral("Modalidade"), QStringLiteral("Kumite")},
                      {QStringLiteral("DiaSemana"), QStringLiteral("quarta-feira")},
                      {QStringLiteral("Mes"), QStringLiteral("dezembro")},
                      {QStringLiteral("Complemento"), QStringLiteral("treino extra")}});
    }
    // Copies the default project into the database's folder, with one piece of its text exchanged
    // if wanted. Calling it again overwrites the earlier copy, which is how tests change what
    // init() put there.
    void placeProject(const QByteArray &replaceFrom = {}, const QByteArray &replaceTo = {})
    {
        QVERIFY(QDir().mkpath(QFileInfo(projectPath(*m_db)).path()));
        QFile source(QStringLiteral(TIVELMAR_DEFAULT_PROJECT));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        // Replaces every occurrence. A text that is not found changes nothing and raises no
        // failure, so the searched text has to follow the default file's spelling and spacing
        // exactly.
        if (!replaceFrom.isEmpty())
            text.replace(replaceFrom, replaceTo);
        QFile target(projectPath(*m_db));
        // WriteOnly empties an existing file first, so no tail of a longer earlier version
        // remains.
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(text);
    }
    // Rows meant to be there from the beginning are added before this call. Tests that change
    // files afterwards do so to show what a run reads afresh.
    void start()
    {
        test::makeWindows(m_windows);
        FormControle->show();
        // Menu entries and focus need a window that is really on the screen, so the test waits for
        // that.
        QVERIFY(QTest::qWaitForWindowExposed(FormControle));
    }
    // An entry of the second menu by position: 0 is the student report, 1 the attendance report, 2
    // the readiness report. A new entry placed before these would shift the numbers used
    // throughout the tests.
    QAction *entry(int index) const
    {
        return FormControle->menuBar()->actions().at(1)->menu()->actions().at(index);
    }
    // The same table the student window's boxes show and the student report reads, which is why so
    // many tests look at its cursor after a run.
    TTable *students() const { return FormCadastroAluno->component<TTable>(QStringLiteral("TableAlunos")); }
    QString boxText(const char *name) const
    {
        return FormCadastroAluno->component<TDBEdit>(QString::fromLatin1(name))->text();
    }
    /// The student numbers of the detail lines of a student report ("Aluna 17" gives 17), in
    /// printed order.
    static QList<int> printedStudents(const QStringList &pages)
    {
        QList<int> numbers;
        // The word boundaries and the digits leave out names such as "Aluna Presente" and the
        // count line "Total de alunos: 5".
        static const QRegularExpression line(QStringLiteral("\\bAluna (\\d+)\\b"));
        for (const QString &page : pages)
            for (auto match = line.globalMatch(page); match.hasNext();)
                numbers.append(match.next().captured(1).toInt());
        return numbers;
    }
    /// While a report is being generated, as a person would: "Cadastros", "Alunos", clicks on a
    /// bar button of the student window, one per turn of the event loop, then "Sair". After each
    /// click, notes whether the code box still shows the cursor's record.
    void moveInTheStudentWindow(const QString &button, int clicks, int &boxesApart,
                                const std::function<void()> &thenInWindow = {})
    {
        // The clicks come from a timer because triggering the menu entry at the end opens the
        // window modally and returns only when it closes. The timer therefore has to be running
        // before that.
        QTimer driver;
        int done = 0;
        driver.setInterval(5);
        int ticks = 0;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // 2000 rounds of 5 ms are 10 seconds at the least. Beyond that the window is closed
            // from here, as the test would otherwise hang in the modal loop.
            if (++ticks > 2000) { // the window never came up as it should: end the modal loop
                driver.stop();
                // Counted as a mismatch, so a test that expects zero fails on a window that never
                // came up.
                ++boxesApart;
                FormCadastroAluno->close();
                return;
            }
            // Waits until the student window is in front; a click sent while another modal window
            // is open would be blocked.
            if (QApplication::activeModalWidget() != FormCadastroAluno)
                return;
            if (done == clicks) {
                // Stopped before the callback, which may wait in an event loop itself: a further
                // tick there would enter this branch again and click "Sair" in the middle of its
                // work.
                driver.stop();
                if (thenInWindow)
                    thenInWindow();
                // Closes the window, which ends the modal loop and lets trigger() below return.
                QTest::mouseClick(FormCadastroAluno->component<TBitBtn>(QStringLiteral("BitBtn2")),
                                  Qt::LeftButton);
                return;
            }
            QTest::mouseClick(FormCadastroAluno->component<TBitBtn>(button), Qt::LeftButton);
            ++done;
            // Compares the boxes with the cursor right after the click. The name is checked too,
            // so the students passed over must still be called "Aluna" plus their number; a
            // renamed one would count as a mismatch.
            if (boxText("DBEditCodigoAluno") != code() ||
                boxText("DBEditNomeAluno") != QStringLiteral("Aluna ") + code())
                ++boxesApart;
        });
        driver.start();
        FormControle->menuBar()->actions().at(0)->menu()->actions().at(0)->trigger(); // modal
    }
    TTable *attendance() const { return FormControle->component<TTable>(QStringLiteral("TablePresenca")); }
    // Taken from the cursor's record and not from the box, so the two can be compared with
    // boxText("DBEditCodigoAluno").
    QString code() const { return students()->fieldByName(QStringLiteral("CodigoAluno"))->displayText(); }
    QString outPath(const char *name) const { return m_out.filePath(QString::fromLatin1(name)); }
    /// Runs the menu's report entry into the file; the text of its pages, or the text of the box
    /// that came up instead ("box: ...").
    QString reportText(int index, const char *file)
    {
        // Both answerers are made before the trigger. The file must not exist yet, otherwise the
        // replace question would be returned in place of the report.
        RunAnswerer answer(RunAnswerer::Choice::File, outPath(file));
        BoxAnswerer boxes;
        entry(index)->trigger();
        // The box's text is handed back so that a failing test prints why there was no report,
        // instead of only missing a name.
        if (boxes.answered())
            return QStringLiteral("box: ") + boxes.box().text;
        // Pages are joined by a form feed, so an order check can run across page breaks.
        return pdfPages(outPath(file)).join(u'\f');
    }

    /// Presses Cancel in the output options once the box they put up has been answered: told of
    /// a name they cannot take, the options stay up for another.
    std::unique_ptr<QTimer> cancelOptionsOnceAnswered(const BoxAnswerer &boxes)
    {
        // Needed because RunAnswerer answers an options window only once and would leave it
        // standing after the box has been dealt with.
        auto cancel = std::make_unique<QTimer>();
        cancel->setInterval(5);
        // Holds a reference to the BoxAnswerer, so that one has to outlive the timer. The callers
        // declare it before the returned pointer, which is therefore destroyed first.
        connect(cancel.get(), &QTimer::timeout, this, [&boxes] {
            QWidget *modal = QApplication::activeModalWidget();
            // While the message box is still open, it is the active modal window and not the
            // options, so the click waits until it has gone.
            if (boxes.answered() && modal && modal->objectName() == u"OutputOptions")
                QTest::mouseClick(childWithText<QPushButton>(modal, QStringLiteral("Cancel")),
                                  Qt::LeftButton);
        });
        cancel->start();
        // The caller has to keep the pointer for the length of the run; dropping it deletes the
        // timer, and the options would stay open.
        return cancel;
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    // Students 1 to 5 in that order, so after start() the cursor is on number 1 and each next()
    // adds one. Totals in the tests build on these five.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        for (int i = 1; i <= 5; ++i)
            addStudent(i, QStringLiteral("Aluna %1").arg(i));
        placeProject();
    }
    void cleanup()
    {
        // Windows first: their tables must not be left working on a database that is gone.
        m_windows.reset();
        m_db.reset();
    }

    void bothReportsListInTheirProjectsOrder()
    {
        // Made in no order; the student report lists by name, accents and letter case aside, the
        // attendance report by month in calendar order, then by name.
        const QList<std::pair<QString, QString>> made{
            {QStringLiteral("Zeca Souza"), QStringLiteral("Janeiro")},
            {QStringLiteral("Élida Reis"), QStringLiteral("janeiro")},
            {QStringLiteral("bento Lima"), QStringLiteral("Março")},
            {QStringLiteral("Ávila Nunes"), QStringLiteral("marco")},
            {QStringLiteral("Eduardo Paz"), QStringLiteral("Fevereiro")},
            {QStringLiteral("Aurora Dias"), QStringLiteral("Dezembro")}};
        // Gives the numbers 10 to 15, clear of the 1 to 5 from init().
        for (int i = 0; i < made.size(); ++i) {
            addStudent(10 + i, made.at(i).first);
            m_db->addRow(QStringLiteral("Presenca.DB"), {{QStringLiteral("NomeAluno"), made.at(i).first},
                                                         {QStringLiteral("Mes"), made.at(i).second}});
        }
        start();
        const auto inOrder = [](const QString &text, const QStringList &names) {
            qsizetype last = -1;
            for (const QString &name : names) {
                const qsizetype at = text.indexOf(name);
                // A missing name has position -1, which is never above last, not even at the
                // start. A name that is absent thus fails just like one out of order.
                if (at <= last)
                    return false;
                last = at;
            }
            return true;
        };
        const QString listed = reportText(0, "ordem-alunos.pdf");
        // "Aurora Dias" comes before "Ávila Nunes" because the accent is put aside and u precedes
        // v; by plain character codes Á, É and the small b would all come after Z.
        QVERIFY2(inOrder(listed, {"Aluna 1", "Aluna 5", "Aurora Dias", "Ávila Nunes", "bento Lima",
                                  "Eduardo Paz", "Élida Reis", "Zeca Souza"}),
                 qPrintable(listed));
        const QString entries = reportText(1, "ordem-presenca.pdf");
        // January holds Élida and Zeca, February Eduardo, March Ávila and bento, December Aurora.
        // "marco" without its cedilla and "janeiro" in small letters have to count as the same
        // months as their usual spellings.
        QVERIFY2(inOrder(entries, {"Élida Reis", "Zeca Souza", "Eduardo Paz", "Ávila Nunes", "bento Lima",
                                   "Aurora Dias"}),
                 qPrintable(entries));
        // The windows' own order is back: the students in the order they were made.
        QCOMPARE(code(), QStringLiteral("1"));
        students()->last();
        // The last one made has the number 10 + 5. By name the last would be Zeca with 10, so a
        // leftover report order would show.
        QCOMPARE(code(), QStringLiteral("15"));
    }

    void codesPrintWithTheirDigits()
    {
        // The default layout prints the CEP; this one prints the guardian's CPF instead of the city.
        placeProject("\"field\": \"CidadeAluno\"", "\"field\": \"CPF_Responsavel\"");
        // Both numbers are stored without their leading zero: 1310100 has seven digits and must
        // print with eight, 1234567890 has ten and must print with eleven.
        m_db->addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("CodigoAluno"), 6.0},
                                                   {QStringLiteral("NomeAluno"), QStringLiteral("Paulista")},
                                                   {QStringLiteral("Cep"), 1310100.0},
                                                   {QStringLiteral("CPF_Responsavel"), 1234567890.0}});
        start();
        const QString text = reportText(0, "codigos.pdf");
        QVERIFY2(text.contains(QStringLiteral("01310100")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("01234567890")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("CEP")));
    }

    void aFileNameThatCannotBeWrittenIsToldInTheOptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("named");
        // An empty name stands for the output folder itself, so the path typed is one that exists
        // but is no file.
        QTest::newRow("a folder") << QString() << " is a folder" << QString();
        // The box is expected to name the missing folder "nada" and not the file in it, hence the
        // separate column.
        QTest::newRow("in a folder that is not there") << "nada/alunos.pdf"
                                                       << " does not exist"
                                                       << "nada";
    }
    void aFileNameThatCannotBeWrittenIsToldInTheOptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, told);
        QFETCH(QString, named);
        QTemporaryDir settings;
        // Sends what the dialog remembers to a temporary folder, so the settings of whoever runs
        // the test are neither read nor changed. It applies only to QSettings objects made later
        // and therefore comes before the windows.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        const QString path = name.isEmpty() ? m_out.path() : m_out.filePath(name);
        start();
        RunAnswerer answer(RunAnswerer::Choice::File, path);
        BoxAnswerer boxes;
        // Told, the options stay up for another name (cancelled here).
        const std::unique_ptr<QTimer> cancel = cancelOptionsOnceAnswered(boxes);
        entry(0)->trigger();
        // Still one: the options stay up after the box and are not opened anew.
        QCOMPARE(answer.optionsSeen, 1);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.box().title, QStringLiteral("Output Options"));
        const QString place = named.isEmpty() ? m_out.path() : m_out.filePath(named);
        // Path and complaint are searched as one string, so the complaint has to be about that
        // very place.
        QVERIFY2(boxes.box().text.contains(place + told), qPrintable(boxes.box().text));
        QVERIFY(!answer.statusSeen);
        // The missing folder must not be made on the way to refusing the name.
        QVERIFY(!QFileInfo(m_out.filePath(QStringLiteral("nada"))).exists());
    }

    void anExistingFileIsReplacedOnlyAfterTheQuestion()
    {
        QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        // Under this mask a file made with ordinary rights is readable by everyone (0666 becomes
        // 0644) and a folder can be entered by everyone (0777 becomes 0755). The permission checks
        // at the end can then only hold if the program narrows the rights itself.
        const mode_t previousUmask = ::umask(022);
        // A failing QVERIFY leaves the function early; the guard puts the old mask back even then,
        // so later tests are not affected.
        const auto restoreUmask = qScopeGuard([previousUmask] { ::umask(previousUmask); });
        const QString path = outPath("existente.pdf");
        {
            // The inner block closes the file before the run, so its content is on the disk when
            // the dialog looks for it.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("antigo");
        }
        start();
        {
            // No: the options stay up (cancelled here), nothing is written.
            RunAnswerer answer(RunAnswerer::Choice::File, path);
            // A block for each run: two answerers alive together would both act on the same
            // windows.
            BoxAnswerer boxes(QStringLiteral("&No"));
            const std::unique_ptr<QTimer> cancel = cancelOptionsOnceAnswered(boxes);
            entry(0)->trigger();
            QCOMPARE(boxes.boxes().size(), 1);
            QCOMPARE(boxes.box().title, QStringLiteral("Output Options"));
            QCOMPARE(boxes.box().text,
                     QStringLiteral("existente.pdf already exists.\nDo you want to replace it?"));
            QCOMPARE(boxes.box().icon, QMessageBox::Warning);
            QVERIFY(boxes.box().buttons.contains(QStringLiteral("&Yes")));
        }
        // The old content proves that refusing came before any writing; an early opening for
        // writing would have emptied the file.
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("antigo"));
        kept.close();
        {
            RunAnswerer answer(RunAnswerer::Choice::File, path);
            BoxAnswerer boxes(QStringLiteral("&Yes"));
            entry(0)->trigger();
            QCOMPARE(boxes.boxes().size(), 1);
        }
        // value(0) gives an empty string when there are no pages, so a broken file fails the check
        // instead of stopping the program.
        QVERIFY(pdfPages(path).value(0).contains(QStringLiteral("Aluna 1")));
        // The next run offers the same file in the same folder.
        OutputOptionsDialog options;
        // The dialog is only made, not shown: what it proposes has to be there from its
        // construction.
        const QList<QLineEdit *> edits = options.findChildren<QLineEdit *>();
        const auto name = std::find_if(edits.begin(), edits.end(), [](QLineEdit *edit) {
            return edit->accessibleName() == u"File name";
        });
        QVERIFY(name != edits.end());
        QCOMPARE((*name)->text(), QFileInfo(path).absoluteFilePath());
        // The settings file remembering it is the user's alone.
        const QString conf = settings.filePath(QStringLiteral("tivelmar/tivelmar.conf"));
        QVERIFY(QFile::exists(conf));
        // Leaves out the owner's rights and, for the file, the execute bits. 0600 combined with
        // this mask gives nothing, 0644 leaves two read bits.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFileInfo(conf).permissions() & others, QFile::Permissions());
        // For the folder the execute bits count as well, since they decide who may enter it: 0700
        // passes, 0755 does not.
        QCOMPARE(QFileInfo(QFileInfo(conf).path()).permissions() &
                     (others | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
    }

    void studentReportFromTheMenuReturnsToTheNotedRecord()
    {
        start();
        // From record 1 two steps lead to 3, a place that neither a return to the start nor one
        // left at the end of the reading would produce.
        students()->next();
        students()->next();
        QCOMPARE(code(), QStringLiteral("3"));
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("alunos.pdf"));
        BoxAnswerer boxes;
        entry(0)->trigger();
        QCOMPARE(answer.optionsSeen, 1);
        QVERIFY(answer.previewChosenAtFirst);
        QVERIFY(answer.accessKeysWorked);
        QVERIFY(answer.statusSeen);
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));

        const QStringList pages = pdfPages(outPath("alunos.pdf"));
        QCOMPARE(pages.size(), 1);
        const QString &text = pages.at(0);
        // The belt, city and date come from addStudent(), the total from the five students of
        // init().
        for (const char *expected : {"Centro de Treinamento Tivelmar", "Relatório de Alunos", "Código",
                                     "Faixa", "Aluna 1", "Aluna 5", "Feminino", "Amarela", "03/02/2025",
                                     "11987654321", "Campinas", "Total de alunos: 5", "Página 1 de 1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(text.contains(QStringLiteral("Emitido em ") +
                              QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));

        // The run walks this same table to its end, so its state, its position and the link to the
        // boxes all have to be put back.
        QCOMPARE(students()->state(), TTable::State::Browse);
        QCOMPARE(code(), QStringLiteral("3"));
        QVERIFY(!students()->controlsDisabled());
        FormCadastroAluno->show();
        // Checks the box as well as the cursor: if the controls were not refreshed, it would show
        // another record although the cursor is right.
        QCOMPARE(FormCadastroAluno->component<TDBEdit>(QStringLiteral("DBEditNomeAluno"))->text(),
                 QStringLiteral("Aluna 3"));
        FormCadastroAluno->hide();
    }

    void anEditLeftPendingIsPostedAndTheCursorComesBack()
    {
        start();
        students()->next();
        FormCadastroAluno->show();
        QVERIFY(QTest::qWaitForWindowActive(FormCadastroAluno));
        auto *name = FormCadastroAluno->component<TDBEdit>(QStringLiteral("DBEditNomeAluno"));
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClick(name, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(name, QStringLiteral("Bruna Editada"));
        QCOMPARE(name->text(), QStringLiteral("Bruna Editada"));
        // "Sair" closes the window without saving, so the typed name lives only in the table's
        // edit state, as the check of the state below confirms.
        QTest::mouseClick(FormCadastroAluno->component<TBitBtn>(QStringLiteral("BitBtn2")), Qt::LeftButton);
        QTRY_VERIFY(!FormCadastroAluno->isVisible());
        QCOMPARE(students()->state(), TTable::State::Edit);

        RunAnswerer answer(RunAnswerer::Choice::File, outPath("editado.pdf"));
        BoxAnswerer boxes;
        // The run has to post the pending edit before reading, or the report would print the old
        // name and the edit could be lost when the cursor moves.
        entry(0)->trigger();
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));
        const QString text = pdfPages(outPath("editado.pdf")).value(0);
        QVERIFY2(text.contains(QStringLiteral("Bruna Editada")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Aluna 2")), qPrintable(text));
        // Rows come in the order they were made, so index 1 is the student with number 2. The file
        // is looked at to see that the edit was stored and not just printed.
        QCOMPARE(m_db->rows(QStringLiteral("Alunos.DB")).at(1).value(QStringLiteral("NomeAluno")).toString(),
                 QStringLiteral("Bruna Editada"));
        QCOMPARE(students()->state(), TTable::State::Browse);
        QCOMPARE(code(), QStringLiteral("2"));
    }

    void anUnsavedNewStudentIsPostedListedAndTheCursorEndsOnTheLast()
    {
        start();
        students()->next();
        // The new record exists only in the table's insert state until something posts it; here
        // the report run has to.
        students()->insert();
        students()->fieldByName(QStringLiteral("CodigoAluno"))->setValue(0.0);
        students()->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Carla Nova"));
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("novo.pdf"));
        BoxAnswerer boxes;
        entry(0)->trigger();
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));
        const QString text = pdfPages(outPath("novo.pdf")).value(0);
        QVERIFY(text.contains(QStringLiteral("Carla Nova")));
        // Five from init() plus the one posted by the run.
        QVERIFY(text.contains(QStringLiteral("Total de alunos: 6")));
        QCOMPARE(m_db->rowCount(QStringLiteral("Alunos.DB")), 6);
        QCOMPARE(students()->state(), TTable::State::Browse);
        // No record had been noted, so the cursor stays where the reading ended: the last record.
        QCOMPARE(students()->fieldByName(QStringLiteral("NomeAluno"))->displayText(),
                 QStringLiteral("Carla Nova"));
    }

    void theAttendanceReportReadsAfreshAndClosesItsTable()
    {
        start();
        QVERIFY(!attendance()->isActive());
        // Added after the windows exist, so the report can list it only by reading the file when
        // the run begins.
        addEntry(QStringLiteral("Aluna 1"));
        {
            // The block ends the first answerer before the second run brings up its own.
            RunAnswerer answer(RunAnswerer::Choice::File, outPath("presenca1.pdf"));
            entry(1)->trigger();
        }
        QVERIFY(!attendance()->isActive());
        addEntry(QStringLiteral("Aluna 4"));
        {
            RunAnswerer answer(RunAnswerer::Choice::File, outPath("presenca2.pdf"));
            entry(1)->trigger();
        }
        QVERIFY(!attendance()->isActive());
        // The first file still lacks the later entry, which shows that the second name comes from
        // a new reading.
        QVERIFY(!pdfPages(outPath("presenca1.pdf")).value(0).contains(QStringLiteral("Aluna 4")));
        const QString text = pdfPages(outPath("presenca2.pdf")).value(0);
        for (const char *expected : {"Relatório de Presença", "Aluna 1", "Aluna 4", "Sensei Kato", "Kumite",
                                     "quarta-feira", "dezembro", "treino extra", "Total de registros: 2"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }

    void theAbsenceListFromTheMenuListsTheAwayAndClosesItsTable()
    {
        // These come on top of the students 1 and 2 made by init(), so the numbers occur twice;
        // the checks below go by name.
        addStudent(1, QStringLiteral("Aluna Presente"));
        addStudent(2, QStringLiteral("Aluna Sumida"));
        m_db->addRow(QStringLiteral("Presenca.DB"),
                     {{QStringLiteral("NomeAluno"), QStringLiteral("Aluna Presente")},
                      {QStringLiteral("DataRegistro"), QDate::currentDate().toString(Qt::ISODate)}});
        // Forty days back is long enough to be listed, while an entry from today keeps the other
        // student off the list.
        m_db->addRow(
            QStringLiteral("Presenca.DB"),
            {{QStringLiteral("NomeAluno"), QStringLiteral("Aluna Sumida")},
             {QStringLiteral("DataRegistro"), QDate::currentDate().addDays(-40).toString(Qt::ISODate)}});
        start();
        QAction *absences = nullptr;
        // Found by its text, access key aside, so the test does not depend on the entry's position
        // in the menu.
        for (QAction *action : FormControle->menuBar()->actions().at(1)->menu()->actions())
            if (action->text().remove(u'&') == u"Alunos Ausentes")
                absences = action;
        QVERIFY(absences);
        auto *table = FormControle->component<TTable>(QStringLiteral("TablePresencaAusentes"));
        {
            RunAnswerer answer(RunAnswerer::Choice::File, outPath("ausentes.pdf"));
            absences->trigger();
        }
        QVERIFY(!table->isActive());
        // The list reads the students too, but that table belongs to the windows and stays open;
        // only the absence table is closed.
        QVERIFY(students()->isActive());
        const QString text = pdfPages(outPath("ausentes.pdf")).value(0);
        QVERIFY2(text.contains(QStringLiteral("Alunos Ausentes")), qPrintable(text));
        // Her line: the day she last came and the days since.
        const QString lastCame = QDate::currentDate().addDays(-40).toString(QStringLiteral("dd/MM/yyyy"));
        // The pattern ties name, number 2, last date and 40 days to one line with blanks between
        // them, so a value from another student's line cannot satisfy it.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Aluna Sumida +2 %1 +40 ").arg(lastCame))),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Aluna Presente")));
    }

    void aProjectFromBeforeTheReadinessReportGainsItAndTheMenuRunsIt()
    {
        // The project of an earlier version: without the readiness report.
        QFile file(projectPath(*m_db));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray reports = project.value(u"reports").toArray();
        const qsizetype all = reports.size();
        // Goes from the end backwards, so a removal does not shift the entries still to be looked
        // at.
        for (qsizetype i = reports.size() - 1; i >= 0; --i)
            if (reports.at(i).toObject().value(u"name").toString() == u"reportAptos")
                reports.removeAt(i);
        // Makes sure that exactly one report was taken out; otherwise the test would start from a
        // complete project and prove nothing.
        QCOMPARE(reports.size(), all - 1);
        project.insert(QStringLiteral("reports"), reports);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(project).toJson());
        file.close();

        start();
        const QString text = reportText(2, "aptos.pdf");
        // The five students of init() all have the belt "Amarela" and no attendance, so the group
        // counts five and nobody is ready.
        for (const char *expected : {"Aptos para Exame", "Faixa Amarela", "Aluna 1", "Vermelha",
                                     "Faltam 32 aulas", "Total Amarela: 5 alunos, 0 aptos", "Aptos: 0"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        // The project file itself is read again: the report must have been added to it, at the
        // end, and not only in memory.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray now = QJsonDocument::fromJson(file.readAll()).object().value(u"reports").toArray();
        QCOMPARE(now.size(), all);
        QCOMPARE(now.last().toObject().value(u"name").toString(), QStringLiteral("reportAptos"));
    }

    void aMissingProjectShowsTheErrorBoxAndTheNextRequestTriesAgain()
    {
        QVERIFY(QFile::remove(projectPath(*m_db)));
        start();
        {
            // No options are expected here. The answerer is there so that a wrongly opened window
            // is cancelled and counted instead of blocking the test.
            RunAnswerer answer(RunAnswerer::Choice::Cancel);
            BoxAnswerer boxes;
            entry(0)->trigger();
            QCOMPARE(answer.optionsSeen, 0);
            QCOMPARE(boxes.box().text,
                     QStringLiteral("The following reporting project does not exist:\n\"%1\"")
                         .arg(QDir::toNativeSeparators(projectPath(*m_db))));
            QCOMPARE(boxes.box().icon, QMessageBox::Critical);
        }
        // Put back while the program runs: the second request has to read the file again and not
        // repeat the first result.
        placeProject();
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("depois.pdf"));
        BoxAnswerer boxes;
        entry(0)->trigger();
        QVERIFY(!boxes.answered());
        QVERIFY(pdfPages(outPath("depois.pdf")).value(0).contains(QStringLiteral("Total de alunos: 5")));
    }

    void cancellingOutputOptionsLeavesEverythingAsItWas()
    {
        start();
        students()->next();
        RunAnswerer answer(RunAnswerer::Choice::Cancel);
        BoxAnswerer boxes;
        entry(0)->trigger();
        // The second report is cancelled too, since it uses a table that is closed before the run
        // and has to be closed after it.
        entry(1)->trigger();
        QCOMPARE(answer.optionsSeen, 2);
        QVERIFY(!boxes.answered());
        QVERIFY(!answer.statusSeen);
        QCOMPARE(code(), QStringLiteral("2"));
        QVERIFY(!attendance()->isActive());
        QVERIFY(!students()->controlsDisabled());
    }

    void withoutPrintersOnlyPreviewAndFileAreOffered()
    {
        // The printer choice depends on the machine, so the test says something only where none is
        // installed.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        start();
        RunAnswerer answer(RunAnswerer::Choice::Cancel);
        entry(0)->trigger();
        QCOMPARE(answer.optionsSeen, 1);
        QVERIFY(!answer.printerEnabled);
    }

    void aConnectionTheProgramLacksShowsAnErrorAndNoOutput()
    {
        // The connection is taken from the project, so the project parses well and fails only when
        // the run looks for its table.
        placeProject("\"connection\": \"RvTableConnectionRelAluno\"",
                     "\"connection\": \"RvTableConnectionNada\"");
        start();
        students()->next();
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("nada.pdf"));
        BoxAnswerer boxes;
        entry(0)->trigger();
        QVERIFY(boxes.answered());
        QVERIFY2(boxes.box().text.startsWith(
                     QStringLiteral("Unable to open data connection RvTableConnectionNada")),
                 qPrintable(boxes.box().text));
        // One failure, one box: a second message about the same run would count here.
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(!QFile::exists(outPath("nada.pdf")));
        QCOMPARE(code(), QStringLiteral("2"));
    }

    void aFieldTheTableLacksShowsAnErrorAndRestoresTheTables()
    {
        // "Faixa" is no field of the attendance table, so the fault shows up only against the
        // opened table, which must be closed again afterwards.
        placeProject("\"field\": \"Modalidade\"", "\"field\": \"Faixa\"");
        start();
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("faixa.pdf"));
        BoxAnswerer boxes;
        entry(1)->trigger();
        QVERIFY(boxes.box().text.contains(QStringLiteral("\"Faixa\"")));
        QVERIFY(!QFile::exists(outPath("faixa.pdf")));
        QVERIFY(!attendance()->isActive());
    }

    void anUnreadableTableEndsTheRunWithTheCursorsError()
    {
        start();
        // Removed after the windows were made, so the failure comes when the run opens the table
        // and not at the start.
        QVERIFY(QFile::remove(m_db->filePath(QStringLiteral("Presenca.DB"))));
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("sem-arquivo.pdf"));
        BoxAnswerer boxes;
        entry(1)->trigger();
        QVERIFY(boxes.answered());
        QVERIFY2(boxes.box().text.startsWith(QStringLiteral("TablePresenca: ")),
                 qPrintable(boxes.box().text));
        QVERIFY(!QFile::exists(outPath("sem-arquivo.pdf")));
        QVERIFY(!attendance()->isActive());
        // A run that fails between switching the controls off and on again would leave the boxes
        // dead, so this is checked on the error path as well.
        QVERIFY(!attendance()->controlsDisabled());
    }

    void aMalformedProjectNamesTheFileAndTheLine()
    {
        // Without its comma the JSON breaks at whatever follows this entry, so the place reported
        // is where reading stopped, not the line that was changed.
        placeProject("\"lastActive\": \"reportalunos\",", "\"lastActive\": \"reportalunos\"");
        start();
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("quebrado.pdf"));
        BoxAnswerer boxes;
        entry(0)->trigger();
        // The project is read before the options are offered, so a broken one costs the user no
        // choices.
        QCOMPARE(answer.optionsSeen, 0);
        QVERIFY2(boxes.box().text.startsWith(
                     QStringLiteral("The report project \"%1\" cannot be read: line 5, column 3")
                         .arg(QFileInfo(projectPath(*m_db)).absoluteFilePath())),
                 qPrintable(boxes.box().text));
        QCOMPARE(code(), QStringLiteral("1"));
    }

    void aReportFilterAndOrderAreTakenOffAgain()
    {
        // The index takes the place of the default file's order by name.
        placeProject(
            "\"connection\": \"RvTableConnectionRelAluno\",\n      \"order\": [\n        {\n"
            "          \"field\": \"NomeAluno\",\n          \"as\": \"alphabetical\"\n        }\n      ],",
            "\"connection\": \"RvTableConnectionRelAluno\", \"filter\": \"CodigoAluno <> 2\", "
            "\"index\": \"IndexCodigoAluno\",");
        // Made last but with the lowest number, which tells the index's order from the table's
        // own. Six students less the filtered number 2 give the total of 5.
        addStudent(0, QStringLiteral("Zélia Primeira"));
        start();
        students()->next();
        students()->next();
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("filtrado.pdf"));
        BoxAnswerer boxes;
        entry(0)->trigger();
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));
        const QString text = pdfPages(outPath("filtrado.pdf")).value(0);
        QVERIFY(!text.contains(QStringLiteral("Aluna 2")));
        QVERIFY(text.contains(QStringLiteral("Total de alunos: 5")));
        // In the index's order the student with code 0, made last, comes first.
        QVERIFY(text.indexOf(QStringLiteral("Zélia Primeira")) >= 0);
        QVERIFY(text.indexOf(QStringLiteral("Zélia Primeira")) < text.indexOf(QStringLiteral("Aluna 1")));
        // Filter and index are set on the table the windows share; left behind, they would hide
        // student 2 and reorder the records there.
        QCOMPARE(students()->filter(), QString());
        QVERIFY(!students()->isFiltered());
        QCOMPARE(students()->indexName(), QString());
        QCOMPARE(code(), QStringLiteral("3"));
        students()->next();
        students()->next();
        students()->next();
        // From 3 the steps go to 4, 5 and then 0. With the index still on, 0 would lie before 1
        // and the cursor would have stopped at 5.
        QCOMPARE(code(), QStringLiteral("0")); // the table's own order again: the last made is last
    }

    void thePreviewPagesAndZooms()
    {
        for (int i = 6; i <= 60; ++i)
            addStudent(i, QStringLiteral("Aluna %1").arg(i));
        start();
        RunAnswerer answer(RunAnswerer::Choice::Preview);
        QStringList labels;
        double zoomAtFirst = 0;
        double zoomWhole = 0;
        QString title;
        // Only collects values; they are compared after the trigger, where a failure ends the test
        // itself.
        answer.onPreview = [&](ReportPreviewDialog &preview) {
            // Finds a tool button by its action's text. A text that matches none clicks nothing,
            // and the page label, repeated unchanged, then fails the comparison.
            const auto click = [&](const QString &action) {
                for (QToolButton *button : preview.findChildren<QToolButton *>())
                    if (button->defaultAction() && button->defaultAction()->text() == action)
                        QTest::mouseClick(button, Qt::LeftButton);
            };
            title = preview.windowTitle();
            zoomAtFirst = preview.zoom();
            labels.append(preview.pageText().trimmed());
            click(QStringLiteral("&Next Page"));
            labels.append(preview.pageText().trimmed());
            click(QStringLiteral("&Last Page"));
            labels.append(preview.pageText().trimmed());
            click(QStringLiteral("&First Page"));
            labels.append(preview.pageText().trimmed());
            click(QStringLiteral("&Whole Page"));
            zoomWhole = preview.zoom();
        };
        entry(0)->trigger();
        QVERIFY(answer.accessKeysWorked);
        QCOMPARE(title, QStringLiteral("Report Preview"));
        QCOMPARE(zoomAtFirst, 1.0);
        // Next, last and first page are each seen from a different page, so a button without
        // effect would repeat a label. Sixty students fill the three pages.
        QCOMPARE(labels, (QStringList{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3", "Page 1 of 3"}));
        QVERIFY(zoomWhole > 0.1 && zoomWhole < 1);
    }

    void movesInTheStudentWindowDuringARunChangeNothingPrinted_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("startAt");
        // Both starting places leave room for 20 clicks without meeting an end of the table: 1
        // goes up to 21 and 300 down to 280.
        QTest::newRow("Avançar") << "BitBtn3" << 1;
        QTest::newRow("Anterior") << "BitBtn1" << 300;
    }
    void movesInTheStudentWindowDuringARunChangeNothingPrinted()
    {
        QFETCH(QString, button);
        QFETCH(int, startAt);
        const int count = 600; // many pages, each one a turn of the event loop
        // Starts at 6, as init() has already made the first five.
        for (int i = 6; i <= count; ++i)
            addStudent(i, QStringLiteral("Aluna %1").arg(i));
        start();
        // Takes startAt - 1 steps, since the cursor begins on record 1: none for the first data
        // row, 299 for the second.
        for (int i = 1; i < startAt; ++i)
            students()->next();
        // A file of its own per row: an existing one would be replaced only after a question.
        const QString file = m_out.filePath(QStringLiteral("movido-%1.pdf").arg(startAt));
        RunAnswerer answer(RunAnswerer::Choice::File, file);
        int boxesApart = 0;
        answer.whileGenerating = [&] {
            // The 20 clicks move the cursor of the very table being printed, so a report reading
            // through that cursor would skip or repeat students.
            moveInTheStudentWindow(button, 20, boxesApart);
            // A student saved meanwhile in another program is not part of this run either.
            addStudent(count + 1, QStringLiteral("Aluna %1").arg(count + 1));
        };
        BoxAnswerer boxes;
        entry(0)->trigger();
        QVERIFY(answer.statusSeen);
        QVERIFY2(!boxes.answered(), qPrintable(boxes.box().text));
        QCOMPARE(boxesApart, 0);

        const QStringList pages = pdfPages(file);
        // Student 601, added during the run, would show here as one number too many.
        const QList<int> printed = printedStudents(pages);
        QList<int> expected;
        for (int i = 1; i <= count; ++i)
            expected.append(i);
        // In the default project's order, by name: "Aluna 1", "Aluna 10", "Aluna 100", ...
        std::sort(expected.begin(), expected.end(), [](int a, int b) {
            // Compares the names as text and not the numbers, so 10 comes before 2, as in a list
            // sorted by name.
            return QStringLiteral("Aluna %1").arg(a) < QStringLiteral("Aluna %1").arg(b);
        });
        QCOMPARE(printed, expected); // every student once, in order, none skipped or doubled
        QVERIFY(pages.last().contains(QStringLiteral("Total de alunos: %1").arg(count)));
        // The person moved the cursor during the run: it stays where they left it.
        QCOMPARE(code(), QString::number(startAt + (button == u"BitBtn3" ? 20 : -20)));
    }

    /// "Alterar", a name typed over the name box's text, "Salvar"; returns the name the box showed.
    QString renameTheShownStudent(const QString &newName)
    {
        // Read before anything is typed: this is the record the person believes to be changing,
        // and the caller compares it with the one changed on disk.
        const QString shown = boxText("DBEditNomeAluno");
        QTest::mouseClick(FormCadastroAluno->component<TBitBtn>(QStringLiteral("BitBtn5")), Qt::LeftButton);
        auto *name = FormCadastroAluno->component<TDBEdit>(QStringLiteral("DBEditNomeAluno"));
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClick(name, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(name, newName);
        // Made before the click on "Salvar", because the confirmation may already be open before
        // that click returns.
        BoxAnswerer saved;
        QTest::mouseClick(FormCadastroAluno->component<TBitBtn>(QStringLiteral("BitBtnSalvar")),
                          Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return saved.answered(); }))
            return QStringLiteral("<no confirmation>");
        // Any other message is returned in place of the name, so the caller's comparison fails and
        // prints it.
        return saved.box().text == u" Registro Salvo com sucesso" ? shown : saved.box().text;
    }
    /// The one record that holds name now, and what it held before (every other record keeps its
    /// "Aluna N", or the name of an earlier renaming).
    QString formerNameOfTheOneRenamed(const QString &name, const QString &renamedBefore = {})
    {
        // Goes by the stored rows alone, not by the table's cursor, so a post that landed on the
        // wrong record is found out. Stays empty if no record has the name.
        QString former;
        for (const QVariantMap &row : m_db->rows(QStringLiteral("Alunos.DB"))) {
            const int number = int(row.value(QStringLiteral("CodigoAluno")).toDouble());
            const QString stored = row.value(QStringLiteral("NomeAluno")).toString();
            if (stored == name) {
                if (!former.isEmpty())
                    return QStringLiteral("<renamed twice>");
                // The old name is rebuilt from the number, which a renaming leaves alone: number
                // 13 was "Aluna 13".
                former = QStringLiteral("Aluna %1").arg(number);
            } else if (stored != QStringLiteral("Aluna %1").arg(number) && stored != renamedBefore) {
                // Any name that is neither the record's first one nor one of the two given means
                // that a post hit a record it should not have.
                return QStringLiteral("<another record changed>");
            }
        }
        return former;
    }

    void aPostDuringAndAfterARunWithMovesLandsOnTheRecordTheBoxesShow()
    {
        for (int i = 6; i <= 300; ++i)
            addStudent(i, QStringLiteral("Aluna %1").arg(i));
        start();
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("depois-movido.pdf"));
        int boxesApart = 0;
        QString shownDuring;
        answer.whileGenerating = [&] {
            // Twelve steps lead from record 1 to 13, and the renaming happens there with the
            // window still open and the report unfinished.
            moveInTheStudentWindow(QStringLiteral("BitBtn3"), 12, boxesApart, [&] {
                shownDuring = renameTheShownStudent(QStringLiteral("Nome Durante"));
            });
        };
        entry(0)->trigger();
        QVERIFY(answer.statusSeen);
        QVERIFY(!students()->controlsDisabled());
        // The record changed on disk has to be the one whose name the box showed, although the
        // report was reading the same table.
        QCOMPARE(formerNameOfTheOneRenamed(QStringLiteral("Nome Durante")), shownDuring);
        QVERIFY(
            pdfPages(outPath("depois-movido.pdf")).last().contains(QStringLiteral("Total de alunos: 300")));

        QVERIFY(test::showActive(FormCadastroAluno));
        QCOMPARE(boxText("DBEditCodigoAluno"), code());
        // The renamed record no longer follows "Aluna" plus number, which the comparison of the
        // name box below relies on.
        students()->next(); // on from the renamed record to one that still has its own name
        QCOMPARE(boxText("DBEditCodigoAluno"), code());
        QCOMPARE(boxText("DBEditNomeAluno"), QStringLiteral("Aluna ") + code());
        const QString shownAfter = renameTheShownStudent(QStringLiteral("Nome Depois"));
        FormCadastroAluno->hide();
        // The first renaming is passed along, as that record would otherwise count as wrongly
        // changed.
        QCOMPARE(formerNameOfTheOneRenamed(QStringLiteral("Nome Depois"), QStringLiteral("Nome Durante")),
                 shownAfter);
    }

    void aSecondRequestDuringARunBringsTheRunningOneForward()
    {
        for (int i = 6; i <= 400; ++i)
            addStudent(i, QStringLiteral("Aluna %1").arg(i));
        start();
        RunAnswerer answer(RunAnswerer::Choice::File, outPath("primeiro.pdf"));
        bool broughtForward = false;
        answer.whileGenerating = [&] {
            // The main window is made the active one first; if the status window were in front
            // already, finding it there would prove nothing.
            FormControle->activateWindow();
            // On failure this leaves only the callback, and broughtForward stays false, so the
            // check after the run still fails.
            QVERIFY(QTest::qWaitForWindowActive(FormControle));
            // Returns without a run of its own, so the active window can be looked at directly
            // afterwards.
            entry(1)->trigger();
            QWidget *active = QApplication::activeWindow();
            broughtForward = active && active->objectName() == u"ReportStatus";
        };
        BoxAnswerer boxes;
        entry(0)->trigger();
        QVERIFY(answer.statusSeen);
        QVERIFY(broughtForward);
        // A second options window would mean that the attendance report had been started alongside
        // the first.
        QCOMPARE(answer.optionsSeen, 1);
        QVERIFY(!boxes.answered());
        QVERIFY(pdfPages(outPath("primeiro.pdf")).last().contains(QStringLiteral("Total de alunos: 400")));
        QVERIFY(!attendance()->isActive());
    }
};

// The test class is declared in a source file and uses Q_OBJECT, so the code moc generates for it
// has to be included after the class.
TIVELMAR_TEST_MAIN(TestReportRun)
#include "tst_reportrun.moc"
