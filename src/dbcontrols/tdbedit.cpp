#include "dbcontrols/tdbedit.h"

#include "data/tfield.h"
#include "toolkit/tapplication.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>

namespace tivelmar {

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_bound(*this, {[this] { return text(); },
                      [this](const QString &value) {
                          setText(value);
                          applyFieldSize();
                      },
                      [this] { selectAll(); }})
{
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, [this] { m_bound.textEdited(); });
}

void TDBEdit::loaded()
{
    m_bound.bind();
    applyFieldSize();
}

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
    if (!m_bound.mayLeave())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

void TDBEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's editing entries ask for edit state first, as typing does.
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        std::function<void()> change;
        if (name == QLatin1String("edit-paste"))
            change = [this] { paste(); };
        else if (name == QLatin1String("edit-cut"))
            change = [this] { cut(); };
        else if (name == QLatin1String("edit-delete"))
            change = [this] { del(); };
        else if (name == QLatin1String("edit-undo"))
            change = [this] { undo(); };
        else if (name == QLatin1String("edit-redo"))
            change = [this] { redo(); };
        if (!change)
            continue;
        action->disconnect();
        connect(action, &QAction::triggered, this, [this, change] {
            if (m_bound.beginChange()) {
                change();
                m_bound.textEdited();
            }
        });
    }
    menu->popup(event->globalPos());
}

} // namespace tivelmar
