/*
 * Takes the program from start to message loop: locale, component classes, the offer of a new
 * database, the windows, then the daily backup. WindowSet owns the windows in m_owned, keeps plain
 * pointers in the same order in m_loaded, and keeps a reset for each program-wide pointer in
 * m_forgetInstances. Windows may refer to one another by name, so references are resolved after
 * each window is made but refused only once all of them exist. A standard exception while offering
 * the database or making the windows ends in the failure box and exit code 1.
 */
#include "app/startup.h"

#include "app/dailybackup.h"
#include "app/firststart.h"
#include "app/unitpainelcontroles.h"
#include "core/errors.h"
#include "core/regionalsettings.h"
#include "data/datacomponents.h"
#include "data/enginesession.h"
#include "dbcontrols/datacontrols.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "forms/unitchamada.h"
#include "forms/unitfaixas.h"
#include "forms/unitgraduacoes.h"
#include "forms/unitmodalidades.h"
#include "reports/reportcomponents.h"
#include "toolkit/messageboxes.h"
#include "toolkit/tapplication.h"
#include "toolkit/toolkitcomponents.h"

#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

namespace tivelmar {

WindowSet::WindowSet(QString definitionFolder)
    : m_definitionFolder(std::move(definitionFolder))
{}

WindowSet::~WindowSet()
{
    destroy();
}

void WindowSet::destroy()
{
    // The program-wide pointers are emptied before the windows go, so code running during their
    // destruction finds null and not a dying window. A second call, as from the destructor after a
    // failed start, finds empty lists.
    for (const auto &forget : m_forgetInstances)
        forget();
    m_forgetInstances.clear();
    m_loaded.clear();
    m_owned.clear();
}

template <class Window> void WindowSet::createWindow(Window *&instance, const char *definition)
{
    auto window = std::make_unique<Window>();
    // Set before loading, so code run by create() can already reach the window through its
    // program-wide pointer.
    instance = window.get();
    try {
        window->create(QString::fromLatin1(definition), m_definitionFolder);
    } catch (...) {
        // The window is in none of the lists yet, so destroy() would not reset this pointer; the
        // unique_ptr deletes the window as the error leaves.
        instance = nullptr;
        throw;
    }
    // The capture refers to the program-wide variable itself, not to the parameter, so it stays
    // valid after this method returns.
    m_forgetInstances.push_back([&instance] { instance = nullptr; });
    m_loaded.push_back(window.get());
    m_owned.push_back(std::move(window));
    // Gets the whole list, not just the new window, because an earlier window may be waiting for a
    // component of this one.
    TApplication::instance()->resolvePendingReferences(m_loaded);
}

void WindowSet::create()
{
    // Must stay first: mainWindow() answers the front of m_loaded.
    createWindow(FormControle, "FormControle");
    createWindow(FormCadastroAluno, "FormCadastroAluno");
    createWindow(FormModalidades, "FormModalidades");
    createWindow(FormCadastroInstrutor, "FormCadastroInstrutor");
    createWindow(FormPresenca, "FormPresenca");
    createWindow(FormGraduacoes, "FormGraduacoes");
    createWindow(FormFaixas, "FormFaixas");
    createWindow(FormChamada, "FormChamada");
    validate();
}

namespace {

void refuseUnresolvedReferences(const std::vector<TForm *> &windows, const TForm &window,
                                const QObject &component)
{
    for (const TApplication::PendingReference &reference : TApplication::instance()->pendingReferences()) {
        if (reference.target != &component)
            continue;
        // Finds which half of the reference failed. For "FormX.Table1", no window of that name
        // gives "there is no window 'FormX'"; a window found gives "has no component 'Table1'".
        const auto target = std::find_if(windows.begin(), windows.end(), [&](const TForm *candidate) {
            return candidate->objectName().compare(reference.windowName, Qt::CaseInsensitive) == 0;
        });
        const QString why = target == windows.end()
                                ? QStringLiteral("there is no window '%1'").arg(reference.windowName)
                                : QStringLiteral("window %1 has no component '%2'")
                                      .arg((*target)->objectName(), reference.componentName);
        // A reference held by the window itself is named "FormControle", one held by a component
        // "FormControle.StatusBar1".
        const QString name =
            &component == &window ? window.objectName() : window.objectName() + u'.' + component.objectName();
        throw EReadError(QStringLiteral("%1: %2 refers to '%3.%4', but %5")
                             .arg(name, QString::fromLatin1(reference.property), reference.windowName,
                                  reference.componentName, why));
    }
}

} // namespace

void WindowSet::validate() const
{
    for (TForm *window : m_loaded) {
        for (QObject *object : window->components()) {
            // Checked before the hook, so validate() does not run on a component with an
            // unresolved reference. The window itself comes after its components.
            refuseUnresolvedReferences(m_loaded, *window, *object);
            if (auto *component = dynamic_cast<Component *>(object))
                component->validate();
        }
        refuseUnresolvedReferences(m_loaded, *window, *window);
        static_cast<Component *>(window)->validate();
    }
}

TForm *WindowSet::mainWindow() const
{
    // Null before create() and after destroy().
    return m_loaded.empty() ? nullptr : m_loaded.front();
}

void registerComponents(TApplication &app)
{
    registerToolkitComponents(app.registry());
    registerDataComponents(app.registry());
    registerDataControls(app.registry());
    registerReportComponents(app.registry());
}

QString startupFailureText(const std::exception &error, const QString &programFile, const QString &hint)
{
    // Only the program's own exceptions carry a class name and an address; for others the text
    // says "Exception" and gives the address of the error object.
    const auto *own = dynamic_cast<const Exception *>(&error);
    const QString className = own ? QString::fromLatin1(own->className()) : QStringLiteral("Exception");
    QString message = own ? own->message() : QString::fromLocal8Bit(error.what());
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    const auto address = reinterpret_cast<quintptr>(own ? own->address() : &error);
    // The address is padded to 16 upper-case hex digits: 0x4a2f10 becomes 00000000004A2F10.
    const QString text =
        QStringLiteral("Exception %1 in module %2 at %3.\n%4\n")
            .arg(className, QFileInfo(programFile).fileName(),
                 QString::number(address, 16).toUpper().rightJustified(16, QLatin1Char('0')), message);
    return hint.isEmpty() ? text : text + hint + u'\n';
}

void showStartupFailure(const std::exception &error)
{
    QMessageBox box(
        QMessageBox::Critical, QStringLiteral("Application Error"),
        startupFailureText(error, QCoreApplication::applicationFilePath(), firststart::missingDatabaseHint()),
        QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ApplicationErrorBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool startUp(WindowSet &windows)
{
    try {
        windows.create();
        return true;
    } catch (const std::exception &error) {
        // The box comes first, so the windows already made live until it is dismissed; the set is
        // empty when this answers false.
        showStartupFailure(error);
        windows.destroy();
        return false;
    }
}

DamageNotices *noticeDamagedTables(QObject *context)
{
    return new DamageNotices(context); // owned by the context
}

int runProgram(TApplication &app)
{
    // Every date, time and number text of the program follows the default locale.
    useRegionalSettings();
    registerComponents(app);
    // Connected before the windows are made, so that a verdict reached while they load is not
    // missed.
    DamageNotices *notices = noticeDamagedTables(&app);
    try {
        // Declining is the user's choice, so it ends the program without a failure box.
        if (!firststart::offerNewDatabase())
            return 1;
    } catch (const std::exception &error) {
        showStartupFailure(error);
        return 1;
    }
    WindowSet windows;
    if (!startUp(windows))
        return 1;
    windows.mainWindow()->showMainWindow();
    // Declared after the windows and so destroyed before them: its destructor joins the worker
    // while they still exist.
    DailyBackup dailyBackup; // in the background; the program's end abandons it
    dailyBackup.setDamageNotices(notices);
    return app.exec();
}

} // namespace tivelmar
