/*
 * Tests the toolkit by writing window definitions as JSON into a temporary folder, loading them
 * with FormLoader and checking the components, events, messages and positions that result. Probe
 * components record what the loader does to them, and the probe window records who called its
 * handler. initTestCase() has to register the component classes first, because definitions name
 * them by their registered strings. Functions ending in _data supply the rows for the test of the
 * same name. The application object, with its registry and its list of pending references, is
 * shared by the tests.
 */
#include "boxanswerer.h"
#include "core/errors.h"
#include "testmain.h"
#include "toolkit/formloader.h"
#include "toolkit/localeformats.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "toolkit/tform.h"
#include "toolkit/tlabel.h"
#include "toolkit/tmainmenu.h"
#include "toolkit/toolkitcomponents.h"
#include "toolkit/tpanel.h"
#include "toolkit/ttimer.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;

namespace {

/// Records the order in which components are told that loading is complete.
class ProbeComponent : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(QObject *Partner READ partner WRITE setPartner)
public:
    explicit ProbeComponent(QObject *parent = nullptr)
        : QObject(parent)
    {}
    QObject *partner() const { return m_partner; }
    void setPartner(QObject *partner) { m_partner = partner; }
    // Takes the name at the moment of the call, so the loader must have set it before it calls
    // loaded().
    void loaded() override { loadOrder().append(objectName()); }
    // One list for the whole program, in which probes of earlier windows stay; a test that reads
    // it clears it before loading.
    static QStringList &loadOrder()
    {
        static QStringList order;
        return order;
    }

private:
    QObject *m_partner = nullptr;
};

/// Records the order in which its settings are written.
class SettingProbe : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(int Zulu READ zero WRITE setZulu)
    Q_PROPERTY(int Alpha READ zero WRITE setAlpha)
    Q_PROPERTY(int Mike READ zero WRITE setMike)
public:
    explicit SettingProbe(QObject *parent = nullptr)
        : QObject(parent)
    {}
    // A property needs a way to be read; the tests look only at what the setters note in written.
    int zero() const { return 0; }
    void setZulu(int value) { note(QStringLiteral("Zulu"), value); }
    void setAlpha(int value) { note(QStringLiteral("Alpha"), value); }
    void setMike(int value) { note(QStringLiteral("Mike"), value); }
    QStringList written;

private:
    void note(const QString &name, int value) { written.append(name + u'=' + QString::number(value)); }
};

// The window class that probeWindow() names in its definitions. Its slot notes the sender before
// it may throw, so a click that ends in an error is counted too.
class TProbeForm : public TForm {
    Q_OBJECT
public:
    using TForm::TForm;
    QList<QObject *> senders;
    bool throwOnClick = false;

public slots:
    void Button1Click(QObject *sender)
    {
        senders.append(sender);
        if (throwOnClick)
            throw EDatabaseError(QStringLiteral("TableX: Something failed"));
    }
};

// A second window class, needed where two windows exist at once: a reference from one to the
// other, and a modal window over its main window.
class TOtherForm : public TForm {
    Q_OBJECT
public:
    using TForm::TForm;
};

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration, with initTestCase()
// ahead of them. The helpers above that section are not slots and so are not run by themselves.
class TestToolkit : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the definition to NAME.json and returns its path. The file is closed when the QFile
    // goes out of scope, so the loader finds the whole text. A name used again replaces the
    // earlier file, as Bad.json is by each row of the bad definitions.
    QString writeDefinition(const QString &name, const QByteArray &json)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(json);
        return path;
    }

    // Puts the text of zero or more JSON objects, separated by commas, into the component list of
    // a 300 x 200 window. The text goes in unchecked, so a test can pass components that the
    // loader must refuse.
    static QByteArray probeWindow(const QByteArray &components)
    {
        return R"({ "class": "TProbeForm", "name": "ProbeForm",
                    "properties": { "Caption": "Probe", "ClientWidth": 300, "ClientHeight": 200,
                                    "Position": "poDesktopCenter" },
                    "components": [ )" +
               components + "] }";
    }

private slots:
    void initTestCase()
    {
        auto &registry = TApplication::instance()->registry();
        registerToolkitComponents(registry);
        // The string given here, not the C++ class name, is what a definition's "class" has to
        // say: "TProbe" makes a ProbeComponent.
        registry.add<ProbeComponent>(QStringLiteral("TProbe"));
        registry.add<SettingProbe>(QStringLiteral("TSettingProbe"));
    }

    void programTitleFromFileName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        // Backslashes must part the path on Linux too, where they are ordinary characters in a
        // file name.
        QTest::newRow("windows name") << "C:\\Programas\\CONTROLE.EXE"
                                      << "Controle";
        QTest::newRow("linux name") << "/usr/bin/tivelmar"
                                    << "Tivelmar";
        // The last part of the path is "tivelMAR.bin.old"; up to its first point that is
        // "tivelMAR", and with a capital first and small letters after it "Tivelmar".
        QTest::newRow("cut at first point") << "/opt/tivelMAR.bin.old"
                                            << "Tivelmar";
        QTest::newRow("single letter") << "x"
                                       << "X";
    }
    void programTitleFromFileName()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QCOMPARE(TApplication::titleFromProgramFile(file), title);
    }

    // The rule goes by character code: a point (46) is added only when the last character's code
    // is higher. The letter "t" (116) and the question mark (63) get one, hence the odd-looking
    // "why?."; the quotation mark (34), the blank (32), the closing parenthesis (41) and the point
    // itself do not. An empty message has no last character and stays empty.
    void errorBoxAddsPointOnlyAfterCharactersAboveIt_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Dataset not in edit or insert mode"
                                << "Dataset not in edit or insert mode.";
        QTest::newRow("point") << "Already ends."
                               << "Already ends.";
        QTest::newRow("quotation mark") << "does not exist:\n\"D:\\x.rav\""
                                        << "does not exist:\n\"D:\\x.rav\"";
        QTest::newRow("blank") << "ends in a blank "
                               << "ends in a blank ";
        QTest::newRow("closing parenthesis") << "(x)"
                                             << "(x)";
        QTest::newRow("question mark") << "why?"
                                       << "why?.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxAddsPointOnlyAfterCharactersAboveIt()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::errorBoxText(message), shown);
    }

    void loaderMakesComponentsInOrderAndTellsThemLoaded()
    {
        ProbeComponent::loadOrder().clear();
        TProbeForm form;
        FormLoader::load(form, writeDefinition(QStringLiteral("order"), probeWindow(R"(
            { "class": "TProbe", "name": "Second", "properties": { "Partner": "first" } },
            { "class": "TPanel", "name": "Panel1", "properties": { "Left": 3, "Top": 4, "Width": 100, "Height": 38,
              "Caption": "Barra" },
              "components": [ { "class": "TProbe", "name": "Inner" } ] },
            { "class": "TProbe", "name": "First" })")));
        // Inner stands between the other two because a container's children take their turn where
        // the container stands in the definition. Panel1 is no probe and leaves no entry.
        QCOMPARE(ProbeComponent::loadOrder(), (QStringList{"Second", "Inner", "First"}));
        QCOMPARE(form.objectName(), QStringLiteral("ProbeForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Probe"));
        // ClientWidth and ClientHeight measure the area inside the window, without frame or menu.
        QCOMPARE(form.clientArea()->size(), QSize(300, 200));
        // The definition writes "Panel1"; finding it as "panel1" shows that the lookup ignores
        // letter case.
        auto *panel = form.component<TPanel>(QStringLiteral("panel1"));
        // Left and Top count from the client area, which is the panel's parent.
        QCOMPARE(panel->geometry(), QRect(3, 4, 100, 38));
        QCOMPARE(panel->parentWidget(), form.clientArea());
        QCOMPARE(panel->accessibleName(), QStringLiteral("Barra"));
        // A reference to a later component of the same window, named in other letter case.
        auto *second = form.component<ProbeComponent>(QStringLiteral("Second"));
        QCOMPARE(second->partner(), form.findComponent(QStringLiteral("First")));
        // Loading must not show the window; that is left to show() or showModal().
        QVERIFY(!form.isVisible());
    }

    void settingsAreWrittenInTheOrderOfTheDefinition_data()
    {
        QTest::addColumn<QByteArray>("components");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        // QJsonObject hands out its keys sorted, so a loader that went by it would write Alpha
        // first. The orders here differ from the one in which SettingProbe declares its properties
        // as well, so that going by the declaration fails too.
        QTest::newRow("against the alphabet")
            << QByteArray(
                   R"({ "class": "TSettingProbe", "name": "S1", "properties": { "Zulu": 1, "Mike": 2, "Alpha": 3 } },
                             { "class": "TSettingProbe", "name": "S2", "properties": { "Mike": 4, "Alpha": 5, "Zulu": 6 } })")
            << QStringList{"Zulu=1", "Mike=2", "Alpha=3"} << QStringList{"Mike=4", "Alpha=5", "Zulu=6"};
        // Keys written with escapes, and nested components in between with keys of their own.
        QTest::newRow("escaped keys, nested components")
            << QByteArray(
                   R"({ "class": "TPanel", "name": "Panel1", "properties": { "Width": 50, "Caption": "{a, \u0022b\u0022 : 1}" },
                               "components": [ { "class": "TSettingProbe", "name": "S1",
                                                 "properties": { "Mike": 1, "\u005Aulu": 2, "Alpha": 3 } } ] },
                             { "class": "TSettingProbe", "name": "S2", "properties": { "Alpha": 4, "Zulu": 5 } })")
            << QStringList{"Mike=1", "Zulu=2", "Alpha=3"} << QStringList{"Alpha=4", "Zulu=5"};
    }
    void settingsAreWrittenInTheOrderOfTheDefinition()
    {
        QFETCH(QByteArray, components);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        TProbeForm form;
        FormLoader::load(form, writeDefinition(QStringLiteral("settings"), probeWindow(components)));
        QCOMPARE(form.component<SettingProbe>(QStringLiteral("S1"))->written, first);
        QCOMPARE(form.component<SettingProbe>(QStringLiteral("S2"))->written, second);
    }

    void eventRunsWindowHandlerWithComponentAsSender()
    {
        TProbeForm form;
        FormLoader::load(form, writeDefinition(QStringLiteral("event"), probeWindow(R"(
            { "class": "TBitBtn", "name": "Button1", "properties": { "Caption": "Novo", "Width": 83, "Height": 32,
              "Glyph": ":/pictures/glyph-novo.png", "OnClick": "Button1Click" } })")));
        auto *button = form.component<TBitBtn>(QStringLiteral("Button1"));
        form.show();
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        // The mouse, Space and Return each raise the event once, and the sender is the button
        // itself, not the window.
        QCOMPARE(form.senders, (QList<QObject *>{button, button, button}));
        // The glyph's lower-left colour is drawn transparent.
        QCOMPARE(button->glyph().toImage().pixelColor(0, 23).alpha(), 0);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                 QStringLiteral("Novo"));
    }

    void errorInHandlerIsShownAndProgramGoesOn()
    {
        TProbeForm form;
        FormLoader::load(form, writeDefinition(QStringLiteral("throws"), probeWindow(R"(
            { "class": "TBitBtn", "name": "Button1", "properties": { "Caption": "Salvar", "OnClick": "Button1Click" } })")));
        form.throwOnClick = true;
        form.show();
        // Has to exist before the click: the handler throws while mouseClick() is still running,
        // and the answer is checked right after it without a wait.
        BoxAnswerer answer;
        QTest::mouseClick(form.component<TBitBtn>(QStringLiteral("Button1")), Qt::LeftButton);
        QVERIFY(answer.answered());
        QCOMPARE(answer.box().title, TApplication::instance()->title());
        // The handler's message ends in "d", so the box adds the point, as errorBoxText() does.
        QCOMPARE(answer.box().text, QStringLiteral("TableX: Something failed."));
        QCOMPARE(answer.box().icon, QMessageBox::Critical);
        QCOMPARE(answer.box().buttons, QStringList{QStringLiteral("OK")});
        // The sender was noted before the throw, so 1 means that the handler ran once and was not
        // called again after the error.
        QCOMPARE(form.senders.size(), 1);
    }

    // Each row pairs a faulty definition with the part of the message that must name the fault.
    // The pieces quote class, component and property as the definition spells them, so a change of
    // wording in the loader has to be made here too.
    void badDefinitionFailsWithClearMessage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("problem");
        QTest::newRow("malformed") << QByteArray(R"({ "class": "TProbeForm", )") << "is malformed";
        QTest::newRow("unknown class") << probeWindow(R"({ "class": "TFoo", "name": "Foo1" })")
                                       << "unknown class 'TFoo' of component 'Foo1'";
        QTest::newRow("unknown property")
            << probeWindow(R"({ "class": "TPanel", "name": "Panel1", "properties": { "Colour": "x" } })")
            << "unknown property 'Colour' of 'Panel1'";
        QTest::newRow("unknown handler")
            << probeWindow(
                   R"({ "class": "TBitBtn", "name": "B", "properties": { "OnClick": "NoSuchClick" } })")
            << "unknown handler 'NoSuchClick' for B.OnClick";
        // A name without a window part is looked for in its own window and fails at once; one like
        // "otherform.Target" waits instead, as crossWindowReferenceWaitsUntilItsWindowHasLoaded()
        // checks.
        QTest::newRow("unknown component")
            << probeWindow(R"({ "class": "TProbe", "name": "P", "properties": { "Partner": "Nobody" } })")
            << "unknown component 'Nobody' for P.Partner";
        // Written out in full, because probeWindow() would name the right class.
        QTest::newRow("wrong window class") << QByteArray(R"({ "class": "TOther", "name": "X" })")
                                            << "the window class is 'TOther', expected 'TProbeForm'";
        // "P" and "p" clash because names are looked up without regard to letter case.
        QTest::newRow("duplicate name")
            << probeWindow(R"({ "class": "TProbe", "name": "P" }, { "class": "TProbe", "name": "p" })")
            << "the name 'p' is used twice";
        // QJsonObject keeps one value for a key, so a repeated setting can be noticed only in the
        // text of the definition.
        QTest::newRow("setting written twice")
            << probeWindow(
                   R"({ "class": "TPanel", "name": "Panel1", "properties": { "Caption": "a", "Caption": "b" } })")
            << "the property 'Caption' of 'Panel1' is written twice";
        // Only the place is asked for here, component and property, not how the message describes
        // the type.
        QTest::newRow("value of wrong type")
            << probeWindow(R"({ "class": "TTimer", "name": "T", "properties": { "Interval": "often" } })")
            << "T.Interval";
    }
    void badDefinitionFailsWithClearMessage()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, problem);
        TProbeForm form;
        const QString path = writeDefinition(QStringLiteral("Bad"), json);
        try {
            FormLoader::load(form, path);
            QFAIL("the definition was accepted");
        } catch (const EReadError &error) {
            // The message must name the file as well as the fault, since a program with several
            // definitions could not otherwise tell which one is bad.
            QVERIFY2(error.message().contains(QStringLiteral("Bad.json")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(problem), qPrintable(error.message()));
        }
    }

    void crossWindowReferenceWaitsUntilItsWindowHasLoaded()
    {
        TProbeForm first;
        FormLoader::load(first, writeDefinition(QStringLiteral("first"), probeWindow(R"(
            { "class": "TProbe", "name": "Source", "properties": { "Partner": "otherform.Target" } })")));
        auto *source = first.component<ProbeComponent>(QStringLiteral("Source"));
        auto *app = TApplication::instance();
        // Only the windows in the list are searched. OtherForm is not among them yet, so the
        // reference must stay pending without an error and Partner stays null.
        app->resolvePendingReferences({&first});
        QCOMPARE(source->partner(), nullptr);
        // The list belongs to the shared application object, so the count of 1 holds only while
        // earlier tests leave nothing pending there.
        QCOMPARE(app->pendingReferences().size(), size_t(1));

        TOtherForm second;
        FormLoader::load(second, writeDefinition(QStringLiteral("second"), R"({ "class": "TOtherForm",
            "name": "OtherForm", "components": [ { "class": "TProbe", "name": "TARGET" } ] })"));
        // The reference says "otherform.Target" while the window is named "OtherForm" and the
        // component "TARGET": both halves are matched without regard to letter case. Once set, the
        // reference must leave the list.
        app->resolvePendingReferences({&first, &second});
        QCOMPARE(source->partner(), second.findComponent(QStringLiteral("Target")));
        QVERIFY(app->pendingReferences().empty());
    }

    void modalWindowBlocksOthersAndKeepsClockRunning()
    {
        TOtherForm main;
        FormLoader::load(main,
                         writeDefinition(QStringLiteral("main"), R"({ "class": "TOtherForm", "name": "Main",
            "components": [ { "class": "TTimer", "name": "Timer1", "properties": { "Interval": 20 } } ] })"));
        TProbeForm modal;
        FormLoader::load(modal, writeDefinition(QStringLiteral("modal"), probeWindow(R"(
            { "class": "TBitBtn", "name": "Button1", "properties": { "Caption": "Sair" } })")));
        main.show();
        auto *timer = main.component<TTimer>(QStringLiteral("Timer1"));
        QVERIFY(!timer->isCounting()); // counts only once a handler is bound
        // The definition names no OnTimer handler, so the test reports the event as bound itself;
        // otherwise the timer would not count and the spy would see nothing.
        timer->eventBound("OnTimer");
        QSignalSpy ticks(timer, &TTimer::OnTimer);

        bool blocked = false;
        // Set before showModal(), which returns only after the window has closed; the shot fires
        // while it is open. The result goes into a variable because a check macro inside the
        // lambda would leave only the lambda.
        QTimer::singleShot(200, &modal, [&] {
            blocked = QApplication::activeModalWidget() == &modal && modal.isVisible();
            modal.close();
        });
        // Closing the window without choosing a result counts as cancelling.
        QCOMPARE(modal.showModal(), TForm::modalResultCancel);
        QVERIFY(blocked);
        QVERIFY(!modal.isVisible());
        // An interval of 20 ms gives about ten ticks in the 200 ms that the window is open; asking
        // for three leaves room for a slow machine.
        QVERIFY2(ticks.size() >= 3, "the clock stood still while the window was open");
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void windowIsCentredAtFirstShowingAndStaysWhereLeft()
    {
        TProbeForm form;
        FormLoader::load(form, writeDefinition(QStringLiteral("centre"), probeWindow(R"(
            { "class": "TBitBtn", "name": "Button1", "properties": { "Caption": "Sair" } })")));
        // Queued before the window opens, since showModal() blocks until something closes it.
        QTimer::singleShot(50, &form, [&] { form.close(); });
        form.showModal();
        // The virtual geometry spans the screens together, so with two side by side the centre
        // lies between them. The 2 pixels allowed below take up the rounding of halves.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QVERIFY(qAbs(form.frameGeometry().center().x() - desktop.center().x()) <= 2);
        QVERIFY(qAbs(form.frameGeometry().center().y() - desktop.center().y()) <= 2);
        form.move(10, 20);
        // Read back instead of assumed to be (10, 20), so that the check compares with where the
        // window really was. The second showing must not centre it again.
        const QPoint left = form.pos();
        QTimer::singleShot(50, &form, [&] { form.close(); });
        form.showModal();
        QCOMPARE(form.pos(), left);
    }

    // In the first row the frame is 1091 x 644. Across, (1280 - 1091) / 2 is 94.5 and 95 is
    // expected, so a half goes up; down, (1024 - 644) / 2 is exactly 190. Leaving out the frame
    // would give other numbers.
    void centringGoesByTheWholeFrame_data()
    {
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("topLeft");
        // The student window: 1075 x 606 inside, 8-pixel borders and a 30-pixel title bar.
        QTest::newRow("student window with its frame")
            << QRect(0, 0, 1280, 1024) << QSize(1075 + 16, 606 + 38) << QPoint(95, 190);
        // The desktop's own corner is added to the centred offset: (1920 - 1091) / 2 gives 415 and
        // (1056 - 644) / 2 gives 206, counted from 1280 and 24.
        QTest::newRow("desktop not at the origin")
            << QRect(1280, 24, 1920, 1056) << QSize(1091, 644) << QPoint(1280 + 415, 24 + 206);
        // Plain centring would give a negative place, with 600 - 644 halved to -22, and push the
        // title bar off the top; the position is held at the desktop's corner instead.
        QTest::newRow("frame larger than the desktop stays at its top-left")
            << QRect(0, 0, 800, 600) << QSize(1091, 644) << QPoint(0, 0);
    }
    void centringGoesByTheWholeFrame()
    {
        QFETCH(QRect, desktop);
        QFETCH(QSize, frame);
        QFETCH(QPoint, topLeft);
        QCOMPARE(TForm::centredFramePosition(desktop, frame), topLeft);
    }

    void menuAssignsAccessKeysByItself_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("keyed");
        // The first caption takes R, so the second, which also starts with R, moves on to its next
        // letter, e.
        QTest::newRow("reports") << QStringList{"Relatório Alunos", "Relatório de Presença"}
                                 << QStringList{"&Relatório Alunos", "R&elatório de Presença"};
        // The empty caption gets no key but keeps its place, so the result matches the captions
        // one for one.
        QTest::newRow("registrations") << QStringList{"Alunos", "Instrutor", "", "Presença"}
                                       << QStringList{"&Alunos", "&Instrutor", "", "&Presença"};
        // A bare "&" would mark the next character as a key, so one that belongs to the text is
        // doubled. "A & B" takes A, which leaves b for "Ab".
        QTest::newRow("ampersand kept") << QStringList{"A & B", "Ab"} << QStringList{"&A && B", "A&b"};
    }
    void menuAssignsAccessKeysByItself()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, keyed);
        QCOMPARE(TMainMenu::withAccessKeys(captions), keyed);
    }

    void longTimeFormatLeavesOutTimeZone_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pt_BR") << "pt_BR"
                               << "07:05:09";
        QTest::newRow("en_US") << "en_US"
                               << "7:05:09 AM";
        QTest::newRow("de_DE") << "de_DE"
                               << "07:05:09";
    }
    void longTimeFormatLeavesOutTimeZone()
    {
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        // Some locale data puts a narrow no-break space (U+202F) before AM, other data a plain
        // blank; making them the same lets the en_US row hold with both.
        QCOMPARE(formatLongTime(QTime(7, 5, 9), QLocale(locale)).replace(QChar(0x202F), QLatin1Char(' ')),
                 shown);
    }

    void labelNamesItsBoxAndSizesToCaption()
    {
        TProbeForm form;
        FormLoader::load(form, writeDefinition(QStringLiteral("label"), probeWindow(R"(
            { "class": "TLabel", "name": "Label1", "properties": { "Left": 16, "Top": 24, "Width": 5, "Height": 13,
              "Caption": "Nome do Aluno", "FocusControl": "Panel1" } },
            { "class": "TPanel", "name": "Panel1" })")));
        auto *label = form.component<TLabel>(QStringLiteral("Label1"));
        QCOMPARE(label->pos(), QPoint(16, 24));
        // The definition says Width 5, so a width above 40 can only come from fitting the caption.
        QVERIFY(label->width() > 40);
        // Panel1 has no caption of its own that could name it, so the text must come from the
        // label. It also stands after the label in the definition, so FocusControl has to be
        // resolved once both exist.
        QCOMPARE(form.findComponent(QStringLiteral("Panel1"))->property("accessibleName").toString(),
                 QStringLiteral("Nome do Aluno"));
    }
};

// The classes with Q_OBJECT are defined in this source file, so moc's output for them has to be
// included after them, at its end.
TIVELMAR_TEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
