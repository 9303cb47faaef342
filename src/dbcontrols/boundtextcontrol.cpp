/*
 * Ties the text and focus of a box to a field through its link. The link calls back to show the
 * field or to write the text, and a text marked as modified stays pending until the focus moves on
 * within the window or commitPending() is called.
 */
#include "dbcontrols/boundtextcontrol.h"

#include "data/tfield.h"
#include "toolkit/tapplication.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace tivelmar {

BoundTextControl::BoundTextControl(QWidget &control, Access access)
    : m_control(control)
    , m_access(std::move(access))
    , m_link(control, {[this] { showField(); }, [this] { writeField(); }})
{}

void BoundTextControl::bind()
{
    m_link.bindField();
    showField();
}

void BoundTextControl::showField()
{
    const TField *field = m_link.field();
    // The substitute for a null field goes only to the control; the link isn't marked modified, so
    // it isn't written by leaving the box.
    if (field && field->isNull() && m_blankText)
        m_access.setText(m_blankText());
    else
        m_access.setText(field ? field->displayText() : QString());
}

void BoundTextControl::showFieldUnlessModified()
{
    if (!m_link.isModified())
        showField();
}

void BoundTextControl::writeField()
{
    if (TField *field = m_link.field())
        field->setAsText(m_access.text());
}

bool BoundTextControl::keyPress(QKeyEvent &event)
{
    if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier)
        return false;
    m_link.reset();
    m_access.selectAll();
    return true;
}

void BoundTextControl::focusIn(int reason)
{
    // Entering the box shows the field's own value; coming back to the window does not.
    if (FieldDataLink::isFocusMoveWithinWindow(reason))
        m_link.reset();
}

void BoundTextControl::focusOut(int reason)
{
    // Switching windows or opening a pop-up or menu leaves the text pending.
    if (!FieldDataLink::isFocusMoveWithinWindow(reason) || !m_link.isModified())
        return;
    if (!TApplication::guard([this] { commitPending(); })) {
        QPointer<QWidget> control(&m_control);
        // The focus is still moving while this runs, so it is taken back from the event loop
        // afterwards, if the control still exists.
        QTimer::singleShot(0, &m_control, [control] {
            if (control)
                control->setFocus(Qt::OtherFocusReason);
        });
    }
}

void BoundTextControl::commitPending()
{
    try {
        m_link.updateRecord();
    } catch (...) {
        // Selected so that typing replaces the refused text; the rethrow lets guard() report
        // failure to focusOut() and mayLeave().
        m_access.selectAll();
        throw;
    }
}

bool BoundTextControl::mayLeave()
{
    return TApplication::guard([this] { commitPending(); });
}

} // namespace tivelmar
