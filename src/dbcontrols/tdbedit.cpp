/*
 * Ties a line edit to a field by handing its events to m_bound, which calls back to read, fill and
 * select the text. A key reaches QLineEdit only when m_bound has not handled it, and loaded()
 * binds the field before taking the size limit from it.
 */
#include "dbcontrols/tdbedit.h"

#include "data/tfield.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace tivelmar {

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_bound(*this, {[this] { return text(); },
                      [this](const QString &value) {
                          setText(value);
                          // A box the user is not in shows the start of its text, as a narrow
                          // box must ("Feminino" in the sex box, not "minino").
                          if (!hasFocus())
                              setCursorPosition(0);
                          applyFieldSize();
                      },
                      [this] { selectAll(); }})
{
    m_bound.watchText(*this, *this);
}

void TDBEdit::loaded()
{
    m_bound.bind();
    applyFieldSize();
}

// Runs again whenever a value is shown, so the limit follows the field. With no field, or one that
// is not text, it is 32767, QLineEdit's own default.
void TDBEdit::applyFieldSize()
{
    const TField *field = m_bound.link().field();
    const int limit = field && field->kind() == FieldKind::Text ? field->size() : 32767;
    if (maxLength() != limit)
        setMaxLength(limit);
}

void TDBEdit::commitPending()
{
    m_bound.commitPending();
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_bound.keyPress(*event))
        return;
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    m_bound.focusIn(event->reason());
    QLineEdit::focusInEvent(event);
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_bound.focusOut(event->reason());
}

bool TDBEdit::focusNextPrevChild(bool next)
{
    // Returning true tells Qt that Tab was dealt with, so the focus stays here.
    if (!m_bound.mayLeave())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

} // namespace tivelmar
