#include "toolkit/tform.h"

#include "core/errors.h"
#include "toolkit/formloader.h"
#include "toolkit/pendingeditor.h"
#include "toolkit/screenfit.h"
#include "toolkit/systemcolors.h"
#include "toolkit/tmainmenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

namespace tivelmar {

TForm::TForm(QWidget *parent)
    : QMainWindow(parent)
    , m_clientArea(new QWidget(this))
    , m_screenFit(new ScreenFit(*this))
{
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(m_clientArea);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() = default;

void TForm::create(const QString &definitionName, const QString &folder)
{
    FormLoader::load(*this, QStringLiteral("%1/%2.json").arg(folder, definitionName));
}

int TForm::clientWidth() const
{
    return m_clientArea->width();
}

void TForm::setClientWidth(int width)
{
    resize(width, height());
    m_clientArea->resize(width, m_clientArea->height());
}

int TForm::clientHeight() const
{
    return m_clientArea->height();
}

void TForm::setClientHeight(int height)
{
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(width(), height + menuHeight);
    m_clientArea->resize(m_clientArea->width(), height);
}

void TForm::setColorName(const QString &name)
{
    m_colorName = name;
    setBackgroundColor(*m_clientArea, name);
    setBackgroundColor(*this, name);
}

namespace {

// The family itself when it is installed, else its first installed stand-in (the application's
// font substitutions), else the family as named.
QString installedFamily(const QString &family)
{
    // The list of families, not hasFamily(), which asks fontconfig to resolve the name each time.
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(family, Qt::CaseInsensitive))
        return family;
    for (const QString &standIn : QFont::substitutes(family))
        if (installed.contains(standIn, Qt::CaseInsensitive))
            return standIn;
    return family;
}

} // namespace

void TForm::setFontName(const QString &name)
{
    m_fontName = name;
    // A family that is not installed (the designed Windows fonts) would be looked for, and its
    // stand-ins after it, by the font database each time a new size or style of it is drawn: the
    // window asks for the stand-in itself.
    QFont f = font();
    f.setFamily(installedFamily(name));
    setFont(f);
}

void TForm::setFontHeight(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void TForm::setMenu(TMainMenu *menu)
{
    m_menu = menu;
}

void TForm::loaded()
{
    if (m_menu) {
        const int client = clientHeight();
        setMenuBar(m_menu->buildMenuBar(this));
        setClientHeight(client);
    }
    if (m_windowState != QLatin1String("wsMaximized"))
        m_screenFit->setDesignedClientSize({clientWidth(), clientHeight()});
}

void TForm::keepBarVisible(QWidget *bar)
{
    m_screenFit->setPinnedBar(bar);
}

void TForm::addComponent(QObject *component)
{
    m_components.push_back(component);
    const QString key = component->objectName().toCaseFolded();
    if (!m_componentsByName.contains(key))
        m_componentsByName.insert(key, component);
}

QObject *TForm::findComponent(const QString &name) const
{
    return m_componentsByName.value(name.toCaseFolded());
}

void TForm::missingComponent(const QString &name, const char *className) const
{
    throw EReadError(QStringLiteral("%1 has no component %2 of class %3")
                         .arg(objectName(), name, QString::fromLatin1(className)));
}

void TForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        fitToScreen();
        emit OnShow();
    }
    QMainWindow::showEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; what it holds lives on until the program ends.
    event->accept();
}

void TForm::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (m_modalLoop && !event->spontaneous())
        m_modalLoop->quit();
}

QPoint TForm::centredFramePosition(const QRect &desktop, const QSize &frame)
{
    return {std::max(desktop.left(), desktop.left() + desktop.width() / 2 - frame.width() / 2),
            std::max(desktop.top(), desktop.top() + desktop.height() / 2 - frame.height() / 2)};
}

namespace {

/// The frame the window manager puts around a window: known once a window has been framed, so
/// a window shown for the first time borrows it from one already on the screen.
QMargins windowFrame(const QWidget &window)
{
    if (const QWindow *handle = window.windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    for (const QWidget *other : QApplication::topLevelWidgets())
        if (other->isVisible() && other->windowHandle() && !other->windowHandle()->frameMargins().isNull())
            return other->windowHandle()->frameMargins();
    return {};
}

} // namespace

void TForm::centreOnDesktop(const QMargins &frame)
{
    const QSize frameSize(width() + frame.left() + frame.right(), height() + frame.top() + frame.bottom());
    const QPoint wanted =
        centredFramePosition(QGuiApplication::primaryScreen()->virtualGeometry(), frameSize);
    if (pos() != wanted)
        move(wanted);
}

void TForm::placeAtFirstShowing()
{
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    if (m_position == QLatin1String("poDesktopCenter") || m_position == QLatin1String("poScreenCenter")) {
        centreOnDesktop(windowFrame(*this));
        m_frameUnknownWhenCentred = !windowHandle() || windowHandle()->frameMargins().isNull();
    } else {
        move(m_designedLeft, m_designedTop);
    }
}

bool TForm::event(QEvent *event)
{
    // Centred before its own frame was known: once the window manager has framed the window
    // (which moves it), it is centred again by the frame it really has.
    // The event's type comes first: events arrive while the base class is still being made, before
    // the members hold anything.
    if ((event->type() == QEvent::Move || event->type() == QEvent::WindowActivate) &&
        m_frameUnknownWhenCentred && isVisible() && windowHandle() &&
        !windowHandle()->frameMargins().isNull()) {
        m_frameUnknownWhenCentred = false;
        centreOnDesktop(windowHandle()->frameMargins());
    }
    return QMainWindow::event(event);
}

void TForm::focusFirstControl()
{
    if (focusWidget() && focusWidget() != this)
        return;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() &&
            w->window() == this) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TForm::fitToScreen()
{
    m_screenFit->fit(windowFrame(*this));
}

int TForm::showModal()
{
    // Fitted first, so that a window centred at its first showing is centred at its fitted size.
    fitToScreen();
    placeAtFirstShowing();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_modalLoop = &loop;
    show();
    raise();
    activateWindow();
    focusFirstControl();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    m_modalLoop = nullptr;
    setWindowModality(Qt::NonModal);
    return modalResultCancel;
}

void TForm::showMainWindow()
{
    placeAtFirstShowing();
    if (m_windowState == QLatin1String("wsMaximized"))
        showMaximized();
    else if (m_windowState == QLatin1String("wsMinimized"))
        showMinimized();
    else
        show();
}

void TForm::focusControl(QWidget *control)
{
    if (!control->isVisible() || !control->isEnabled())
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    QWidget *focused = focusWidget();
    if (auto *editor = dynamic_cast<PendingEditor *>(focused); editor && editor->focusLeavesFor(control))
        editor->commitPending();
    control->setFocus(Qt::OtherFocusReason);
}

} // namespace tivelmar
