#include "toolkit/tapplication.h"

#include "core/eventwait.h"

#include "core/errors.h"
#include "toolkit/comboaccessible.h"
#include "toolkit/containeraccessible.h"
#include "toolkit/pendingeditor.h"
#include "toolkit/tform.h"

#include <QAccessible>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>
#include <QRegularExpression>
#include <stdexcept>

namespace tivelmar {

namespace {

// The designed fonts of the windows are Windows fonts; these stand in for them at the same pixel size.
void substituteWindowsFonts()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

QWidget *windowOf(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? widget->window() : nullptr;
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_title(titleFromProgramFile(QString::fromLocal8Bit(argv[0])))
{
    // The title names the program to the desktop (its window class, which taskbars show). It is
    // not set as the display name, which the platform would append to every window's caption.
    setApplicationName(m_title);
    setQuitOnLastWindowClosed(false);
    substituteWindowsFonts();
    QAccessible::installFactory(&containerAccessible);
    QAccessible::installFactory(&namedComboAccessible);
    // A long wait for the server (it works on the statement) shows the busy pointer until it ends.
    EventWait::setLongWaitListener([shown = false](const QString &what) mutable {
        if (!what.isEmpty() && !shown)
            setOverrideCursor(Qt::BusyCursor);
        else if (what.isEmpty() && shown)
            restoreOverrideCursor();
        shown = !what.isEmpty();
    });
}

TApplication::~TApplication()
{
    EventWait::setLongWaitListener({});
}

TApplication *TApplication::instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

QString TApplication::titleFromProgramFile(const QString &programFile)
{
    // The file name without folder (either separator), up to its first point.
    QString name = programFile.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    name = name.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString TApplication::errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::showException(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    const QString message = own ? own->message() : QString::fromLocal8Bit(error.what());
    auto *app = instance();
    const auto show = [message] {
        auto *app = instance();
        QMessageBox box(QMessageBox::Critical, app ? app->title() : QString(), errorBoxText(message),
                        QMessageBox::Ok, activeWindow());
        box.exec();
    };
    // A box's own event loop inside a statement's wait would let the person act on the windows
    // while the statement is still under way: the box comes once the wait is over.
    if (app && EventWait::active())
        EventWait::whenDone(app, show);
    else
        show();
}

bool TApplication::guard(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        showException(error);
        return false;
    } catch (...) {
        showException(std::runtime_error("An unexpected error occurred"));
        return false;
    }
}

void TApplication::addPendingReference(PendingReference reference)
{
    m_pending.push_back(std::move(reference));
}

void TApplication::resolvePendingReferences(const std::vector<TForm *> &loadedWindows)
{
    std::erase_if(m_pending, [&](const PendingReference &reference) {
        if (!reference.target)
            return true;
        for (TForm *window : loadedWindows) {
            if (window->objectName().compare(reference.windowName, Qt::CaseInsensitive) != 0)
                continue;
            QObject *component = window->findComponent(reference.componentName);
            if (!component)
                return false;
            reference.target->setProperty(reference.property.constData(), QVariant::fromValue(component));
            return true;
        }
        return false;
    });
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Before the platform hands the focus to the clicked control (which it does ahead of any
    // event filter), the pending value is written; a refused value keeps the click from happening.
    if (event->type() == QEvent::MouseButtonPress && !pendingValueAllowsClick(receiver))
        return true;
    // Last line of defence: an error that escapes an event handler is shown, and the program goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showException(error);
        return false;
    } catch (...) {
        showException(std::runtime_error("An unexpected error occurred"));
        return false;
    }
}

bool TApplication::pendingValueAllowsClick(QObject *receiver)
{
    // A click that moves the focus to another control first writes the pending value of the
    // control that has it; when that value is refused, the click is dropped and the focus stays.
    auto *target = qobject_cast<QWidget *>(receiver);
    QWidget *focused = focusWidget();
    auto *editor = dynamic_cast<PendingEditor *>(focused);
    if (target && editor && target->isEnabled() && (target->focusPolicy() & Qt::ClickFocus) &&
        windowOf(target) == windowOf(focused) && editor->focusLeavesFor(target))
        return guard([editor] { editor->commitPending(); });
    return true;
}

} // namespace tivelmar
