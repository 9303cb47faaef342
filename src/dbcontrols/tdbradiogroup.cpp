#include "dbcontrols/tdbradiogroup.h"

#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/radiogroupbutton.h"
#include "toolkit/tapplication.h"

#include <QButtonGroup>
#include <QPointer>
#include <QTimer>

namespace tivelmar {

TDBRadioGroup::TDBRadioGroup(QWidget *parent)
    : TGroupBox(parent)
    , m_link(*this, {[this] { showField(); }, [this] { writeField(); }})
    , m_group(new QButtonGroup(this))
{
    // The group itself is never a stop; it stands in the window's tab order for its buttons.
    setFocusPolicy(Qt::TabFocus);
}

TDBRadioGroup::~TDBRadioGroup() = default;

void TDBRadioGroup::setItems(const QStringList &items)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *button = new RadioGroupButton(m_items.at(i), *this);
        m_group->addButton(button, i);
        m_buttons.append(button);
        button->setVisible(true);
    }
    arrange();
    showField();
}

void TDBRadioGroup::setColumns(int columns)
{
    m_columns = std::max(1, columns);
    arrange();
}

void TDBRadioGroup::loaded()
{
    m_link.bindField();
    showField();
}

// Columns share the width less 10 pixels; rows share the height below the caption less 5, the
// rest of that height split above and below.
void TDBRadioGroup::arrange()
{
    if (m_buttons.isEmpty())
        return;
    const int count = int(m_buttons.size());
    const int perColumn = (count + m_columns - 1) / m_columns;
    const int width = (this->width() - 10) / m_columns;
    const int textHeight = fontMetrics().height();
    const int space = height() - textHeight - 5;
    const int rowHeight = space / perColumn;
    const int top = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        m_buttons.at(i)->setGeometry((i / perColumn) * width + 8, top + (i % perColumn) * rowHeight, width,
                                     rowHeight);
}

int TDBRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void TDBRadioGroup::check(int index)
{
    m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == index);
    m_group->setExclusive(true);
    applyTabStops();
}

void TDBRadioGroup::applyTabStops()
{
    // One stop for the group: the checked button, or the first while none is checked.
    const int stop = std::max(0, itemIndex());
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TDBRadioGroup::showField()
{
    const TField *field = m_link.field();
    // Captions are compared exactly, case and accents counting.
    check(field ? int(m_items.indexOf(field->displayText())) : -1);
}

void TDBRadioGroup::writeField()
{
    const int index = itemIndex();
    if (TField *field = m_link.field(); field && index >= 0)
        field->setValue(m_items.at(index));
}

void TDBRadioGroup::choose(RadioGroupButton &button)
{
    const int index = int(m_buttons.indexOf(&button));
    if (index < 0 || !m_autoEdit.beginChange()) {
        applyTabStops();
        return;
    }
    check(index);
    m_link.setModified();
}

void TDBRadioGroup::askEdit()
{
    m_autoEdit.beginChange();
}

void TDBRadioGroup::restore()
{
    m_link.reset();
}

void TDBRadioGroup::commitPending()
{
    m_link.updateRecord();
}

void TDBRadioGroup::focusLeft(int reason)
{
    if (!FieldDataLink::isFocusMoveWithinWindow(reason) || !m_link.isModified())
        return;
    if (TApplication::guard([this] { commitPending(); }))
        return;
    // The value could not be written: the focus comes back to the checked (or first) button.
    QPointer<TDBRadioGroup> group(this);
    QTimer::singleShot(0, this, [group] {
        if (!group || group->m_buttons.isEmpty())
            return;
        const int checked = group->itemIndex();
        group->m_buttons.at(checked >= 0 ? checked : 0)->setFocus(Qt::OtherFocusReason);
    });
}

void TDBRadioGroup::resizeEvent(QResizeEvent *event)
{
    TGroupBox::resizeEvent(event);
    arrange();
}

void TDBRadioGroup::showEvent(QShowEvent *event)
{
    TGroupBox::showEvent(event);
    if (focusPolicy() != Qt::NoFocus) {
        // The window has put the group in its tab order by now: its buttons follow it there.
        QWidget *previous = this;
        for (RadioGroupButton *button : std::as_const(m_buttons)) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
        setFocusPolicy(Qt::NoFocus);
    }
    applyTabStops();
}

} // namespace tivelmar
