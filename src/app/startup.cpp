#include "app/startup.h"

#include "app/dailybackup.h"
#include "app/unitpainelcontroles.h"
#include "core/errors.h"
#include "data/datacomponents.h"
#include "dbcontrols/datacontrols.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "forms/unitmodalidades.h"
#include "toolkit/tapplication.h"
#include "toolkit/toolkitcomponents.h"

#include <QFileInfo>
#include <QMessageBox>

namespace tivelmar {

WindowSet::WindowSet() = default;

WindowSet::~WindowSet()
{
    destroy();
}

void WindowSet::destroy()
{
    for (const auto &forget : m_forgetInstances)
        forget();
    m_forgetInstances.clear();
    m_loaded.clear();
    m_owned.clear();
}

template <class Window> void WindowSet::createWindow(Window *&instance, const char *definition)
{
    auto window = std::make_unique<Window>();
    instance = window.get();
    try {
        window->create(QString::fromLatin1(definition));
    } catch (...) {
        instance = nullptr;
        throw;
    }
    m_forgetInstances.push_back([&instance] { instance = nullptr; });
    m_loaded.push_back(window.get());
    m_owned.push_back(std::move(window));
    TApplication::instance()->resolvePendingReferences(m_loaded);
}

void WindowSet::create()
{
    createWindow(FormControle, "FormControle");
    createWindow(FormCadastroAluno, "FormCadastroAluno");
    createWindow(FormModalidades, "FormModalidades");
    createWindow(FormCadastroInstrutor, "FormCadastroInstrutor");
    createWindow(FormPresenca, "FormPresenca");
}

TForm *WindowSet::mainWindow() const
{
    return m_loaded.empty() ? nullptr : m_loaded.front();
}

void registerComponents(TApplication &app)
{
    registerToolkitComponents(app.registry());
    registerDataComponents(app.registry());
    registerDataControls(app.registry());
}

QString startupFailureText(const std::exception &error, const QString &programFile)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    const QString className = own ? QString::fromLatin1(own->className()) : QStringLiteral("Exception");
    QString message = own ? own->message() : QString::fromLocal8Bit(error.what());
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    const auto address = reinterpret_cast<quintptr>(own ? own->address() : &error);
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4\n")
        .arg(className, QFileInfo(programFile).fileName(),
             QString::number(address, 16).toUpper().rightJustified(16, QLatin1Char('0')), message);
}

void showStartupFailure(const std::exception &error)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    startupFailureText(error, QCoreApplication::applicationFilePath()), QMessageBox::Ok);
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
        showStartupFailure(error);
        windows.destroy();
        return false;
    }
}

int runProgram(TApplication &app)
{
    registerComponents(app);
    WindowSet windows;
    if (!startUp(windows))
        return 1;
    windows.mainWindow()->showMainWindow();
    const DailyBackup dailyBackup; // in the background; the program's end abandons it
    return app.exec();
}

} // namespace tivelmar
