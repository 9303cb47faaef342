#pragma once

#include "core/component.h"
#include "toolkit/tmainmenu.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <vector>

class QEventLoop;

namespace tivelmar {
class ScreenFit;
}

namespace tivelmar {

/// Base of every window. A window is made hidden; its definition (resources/forms/<name>.json)
/// is loaded by create(). Closing a window only hides it; the main window's closing ends the
/// program (see TFormControle). Handlers are slots "void Name(QObject *sender)".
class TForm : public QMainWindow, public Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Left READ designedLeft WRITE setDesignedLeft)
    Q_PROPERTY(int Top READ designedTop WRITE setDesignedTop)
    Q_PROPERTY(int ClientWidth READ clientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ clientHeight WRITE setClientHeight)
    Q_PROPERTY(QString Color READ colorName WRITE setColorName)
    Q_PROPERTY(QString FontName READ fontName WRITE setFontName)
    Q_PROPERTY(int FontHeight READ fontHeight WRITE setFontHeight)
    Q_PROPERTY(QString Position READ position WRITE setPosition)
    Q_PROPERTY(QString WindowState READ windowStateName WRITE setWindowStateName)
    Q_PROPERTY(tivelmar::TMainMenu *Menu READ menu WRITE setMenu)
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    /// Loads the window's definition "<folder>/<definitionName>.json" (by default from the
    /// program's resources) and tells its components that loading is complete. Throws EReadError
    /// for a bad definition and whatever a component throws on loading (a table that cannot open).
    void create(const QString &definitionName, const QString &folder = QStringLiteral(":/forms"));

    QString caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    int designedLeft() const { return m_designedLeft; }
    void setDesignedLeft(int left) { m_designedLeft = left; }
    int designedTop() const { return m_designedTop; }
    void setDesignedTop(int top) { m_designedTop = top; }
    int clientWidth() const;
    void setClientWidth(int width);
    int clientHeight() const;
    void setClientHeight(int height);
    QString colorName() const { return m_colorName; }
    void setColorName(const QString &name);
    /// The family the definition names (the window draws with its installed stand-in, if any).
    QString fontName() const { return m_fontName; }
    void setFontName(const QString &name);
    int fontHeight() const { return font().pixelSize(); }
    void setFontHeight(int pixels);
    QString position() const { return m_position; }
    void setPosition(const QString &position) { m_position = position; }
    QString windowStateName() const { return m_windowState; }
    void setWindowStateName(const QString &state) { m_windowState = state; }
    TMainMenu *menu() const { return m_menu; }
    void setMenu(TMainMenu *menu);

    /// The area that holds the window's controls (below the menu bar); on a screen smaller than
    /// the window it scrolls inside screenFit()'s scroll area.
    QWidget *clientArea() const { return m_clientArea; }
    /// Keeps the window inside the screen it opens on (see ScreenFit).
    ScreenFit *screenFit() const { return m_screenFit; }
    /// The bar that stays visible below the controls when they have to scroll.
    void keepBarVisible(QWidget *bar);
    /// The components of the definition in declaration order (not the window itself).
    const std::vector<QObject *> &components() const { return m_components; }
    /// Adds a component made by the window's definition; its name (already set) finds it.
    void addComponent(QObject *component);
    /// The component of that name, ignoring letter case; nullptr when there is none.
    QObject *findComponent(const QString &name) const;
    /// The component of that name and class; throws EReadError when there is none.
    template <class T> T *component(const QString &name) const
    {
        auto *found = qobject_cast<T *>(findComponent(name));
        if (!found)
            missingComponent(name, T::staticMetaObject.className());
        return found;
    }

    /// Shows the window modally: the other windows take no input, the message loop (and the
    /// clock) keep running, and the call returns when the window is closed, with the cancel result.
    int showModal();
    /// Shows the main window in its stored state (maximized or normal).
    void showMainWindow();
    /// Moves the keyboard focus to a control of this window. A value pending in the control that
    /// has the focus is written first; its refusal propagates and the focus stays.
    void focusControl(QWidget *control);

    static constexpr int modalResultCancel = 2;

    /// Where a window whose whole frame (title bar and border included) has that size stands
    /// when centred on the desktop: half the desktop's size less half the frame's from the
    /// desktop's left and top, never left of or above them.
    static QPoint centredFramePosition(const QRect &desktop, const QSize &frame);

signals:
    void OnShow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    void loaded() override;

private:
    [[noreturn]] void missingComponent(const QString &name, const char *className) const;
    void placeAtFirstShowing();
    void fitToScreen();
    void centreOnDesktop(const QMargins &frame);
    void focusFirstControl();

    // Before m_clientArea: making the client area sends this window events that read it.
    bool m_frameUnknownWhenCentred = false;
    QWidget *m_clientArea;
    ScreenFit *m_screenFit; // owned by the window
    std::vector<QObject *> m_components;
    QHash<QString, QObject *> m_componentsByName; // by case-folded name, as findComponent matches
    QPointer<TMainMenu> m_menu;
    QPointer<QEventLoop> m_modalLoop;
    QString m_colorName;
    QString m_fontName;
    QString m_position;
    QString m_windowState;
    int m_designedLeft = 0;
    int m_designedTop = 0;
    bool m_shownBefore = false;
};

} // namespace tivelmar
