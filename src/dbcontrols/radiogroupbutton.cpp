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
    // The platform moves the focus with the arrows but checks the button reached only when the
    // one left was checked: with none checked yet, the arrows choose as well.
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                       event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    auto *reached = qobject_cast<RadioGroupButton *>(QApplication::focusWidget());
    if (arrow && reached && reached != this && &reached->m_group == &m_group && !reached->isChecked())
        m_group.choose(*reached);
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
