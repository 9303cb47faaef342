#include "forms/recordkeys.h"

#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace tivelmar {

RecordKeys::RecordKeys(TForm &window, RecordBar &bar)
    : QObject(&window)
    , m_window(window)
    , m_bar(bar)
{
    add(QKeySequence(Qt::CTRL | Qt::Key_S), &RecordBar::save);
    add(QKeySequence(Qt::CTRL | Qt::Key_N), &RecordBar::insert);
    // An edit box claims Ctrl+Home and Ctrl+End for its caret; in these windows they step records.
    qApp->installEventFilter(this);
}

void RecordKeys::add(const QKeySequence &keys, void (RecordBar::*action)())
{
    m_keys.append(keys[0]);
    auto *shortcut = new QShortcut(keys, &m_window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this,
            [this, action] { TApplication::guard([this, action] { (m_bar.*action)(); }); });
}

bool RecordKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == &m_window &&
        m_keys.contains(static_cast<QKeyEvent *>(event)->keyCombination()))
        return true; // not claimed: the window's shortcut takes the key
    return QObject::eventFilter(watched, event);
}

} // namespace tivelmar
