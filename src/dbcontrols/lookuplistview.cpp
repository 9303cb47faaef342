#include "dbcontrols/lookuplistview.h"

#include "dbcontrols/lookuplistmodel.h"

#include <QAccessible>

namespace tivelmar {

LookupListView::LookupListView(LookupListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{}

int LookupListView::currentListPlace() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_model.listPlace(current.row()) : -1;
}

void LookupListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The list view's own events name the row by its place among the rows read; these name it by
    // its place in the whole list, which is how the list's accessible children are counted.
    QAbstractItemView::currentChanged(current, previous);
    if (!QAccessible::isActive() || !current.isValid())
        return;
    const int place = m_model.listPlace(current.row());
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(place);
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(place);
        QAccessible::updateAccessibility(&focus);
    }
}

void LookupListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected); // told with the current row
}

} // namespace tivelmar
