#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScrollArea;
class QMainWindow;

namespace tivelmar {

/// Keeps a window inside the screen it opens on. Where the screen's available area (at its scale)
/// is smaller than the window's designed size, the window opens inside that area, its controls
/// scroll (the focused control is scrolled into view) and its bar of record buttons stays visible
/// below them, its buttons drawn closer together when the bar is narrower than designed, and
/// narrower when it is narrower than the buttons themselves. On a
/// screen with the room nothing changes.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    /// Made as a child of the window, whose central widget is its client area.
    explicit ScreenFit(QMainWindow &window);

    /// The client size the window was designed with (its definition's).
    void setDesignedClientSize(const QSize &size) { m_designed = size; }
    /// The bar kept visible below the scrolling controls (it leaves its container to do so).
    void setPinnedBar(QWidget *bar) { m_bar = bar; }
    /// Fits the window into its screen, given the frame the window manager puts around it.
    /// Called before the window shows; a window that already fits is left as it is.
    void fit(const QMargins &frame);
    /// The area the controls scroll in; nullptr while they need not scroll.
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startScrolling();
    void pinBar(QWidget &body);
    void placeBarButtons();

    QMainWindow &m_window;
    QSize m_designed;
    QPointer<QWidget> m_bar;
    QScrollArea *m_scroll = nullptr; // owned by the window's central widget
    bool m_frameUnknown = false;
    QList<std::pair<QPointer<QWidget>, QRect>> m_buttons; // the bar's buttons where designed
};

} // namespace tivelmar
