#include "dbcontrols/radiogroupbutton.h"

#include "dbcontrols/tdbradiogroup.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tivelmar {

RadioGroupButton::RadioGroupButton(const QString &caption, TDBRadioGroup &group)
    : QRadioButton(caption, &group)
    , m_group(group)
{}

void RadioGroupButton::commitPending()
{
    m_group.commitPending();
}

const QWidget *RadioGroupButton::pendingScope() const
{
    return &m_group;
}

void RadioGroupButton::nextCheckState()
{
    // A click, Space or an arrow key: the group decides whether the button may be checked.
    m_group.choose(*this);
}

void RadioGroupButton::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && !modifiers) {
        m_group.restore();
        return;
    }
    if (event->key() == Qt::Key_Backspace && !modifiers) {
        m_group.askEdit();
        return;
    }
    QRadioButton::keyPressEvent(event);
}

void RadioGroupButton::focusInEvent(QFocusEvent *event)
{
    QRadioButton::focusInEvent(event);
    m_group.applyTabStops(); // the platform makes the focused button a tab stop
}

void RadioGroupButton::focusOutEvent(QFocusEvent *event)
{
    QRadioButton::focusOutEvent(event);
    if (const QWidget *next = QApplication::focusWidget(); !next || focusLeavesFor(next))
        m_group.focusLeft(event->reason());
}

} // namespace tivelmar
