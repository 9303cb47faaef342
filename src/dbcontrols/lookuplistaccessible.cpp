/*
 * Presents the pop-up list to Qt's accessibility layer as a one-column table whose children are
 * numbered by their place in the whole list, not by their index among the rows read. The factory
 * at the end makes the list interface, which creates and registers a row interface the first time
 * that row is asked for. A row stores only the view and its place, so text, geometry and state are
 * worked out from the view and its model at each call. Two numberings meet here: child(), cellAt()
 * and rowIndex() use list places, while model indexes need the place among the rows read.
 */
#include "dbcontrols/lookuplistaccessible.h"

#include "dbcontrols/lookuplistmodel.h"
#include "dbcontrols/lookuplistview.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace tivelmar {

namespace {

class LookupListAccessible;

// One row of the whole list, known by its place.
class LookupRowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // The place is fixed for the life of the object. After the list is read afresh, the same
    // object stands for whatever row is then at that place.
    LookupRowAccessible(LookupListView *view, int place)
        : m_view(view)
        , m_place(place)
    {}

    // Needs a live view: it dereferences m_view, so each caller tests the pointer, or a result
    // that depends on it, first.
    LookupListModel &model() const { return m_view->lookupModel(); }
    // The row's place among the rows read, -1 when it has not been read.
    int readPlace() const { return m_view ? model().placeOfListPlace(m_place) : -1; }

    // A row stops being valid when the view is gone or when the list has become shorter than its
    // place.
    bool isValid() const override { return m_view && m_place < model().listCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    // Name and Value give the same text. A row outside the rows read costs a read of the table,
    // and one that cannot be read gives an empty string.
    QString text(QAccessible::Text t) const override
    {
        if (!m_view || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return model().textAt(m_place).value_or(QString());
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // Only a row that has been read has a model index, and so a rectangle. For one not read or
        // scrolled out of the viewport the result is empty, which state() reports as offscreen.
        const int place = readPlace();
        if (place < 0)
            return {};
        const QRect local = m_view->visualRect(model().index(place));
        if (!m_view->viewport()->rect().intersects(local))
            return {};
        // visualRect() is in viewport coordinates while accessibility wants screen coordinates, so
        // the corner is mapped and the size kept.
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        // With the view gone, only the two fixed flags are reported; everything below needs the
        // view.
        if (!m_view)
            return s;
        // Both sides are list places. Comparing with currentIndex().row() would mark the wrong row
        // whenever the rows read do not begin at the start of the list.
        const bool current = m_view->currentListPlace() == m_place;
        s.selected = current;
        s.focused = current && m_view->hasFocus();
        s.active = current;
        s.invisible = !m_view->isVisible();
        s.offscreen = rect().isEmpty();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void *: with two base classes the cell part
        // lies at another address than the object itself.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
                                                       : nullptr;
    }

    bool isSelected() const override { return m_view && m_view->currentListPlace() == m_place; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_place; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Guarded because Qt's accessibility cache holds this object apart from the view, so a call
    // may come after the view is destroyed.
    QPointer<LookupListView> m_view;
    int m_place;
};

class LookupListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit LookupListAccessible(LookupListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {}
    // The row interfaces are registered with Qt, which owns them, so they are released by id here
    // rather than deleted directly.
    ~LookupListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because the constructor takes nothing but a LookupListView.
    LookupListView *view() const { return static_cast<LookupListView *>(widget()); }
    LookupListModel &model() const { return view()->lookupModel(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The list belongs to its box, not to the pop-up window that holds it.
    QAccessibleInterface *parent() const override
    {
        // Goes up two levels, view to pop-up to box, as LookupPopup builds them. With no box
        // above, the pop-up itself is the parent.
        QWidget *popup = view()->parentWidget();
        QWidget *box = popup ? popup->parentWidget() : nullptr;
        return QAccessible::queryAccessibleInterface(box ? box : popup);
    }
    QString text(QAccessible::Text t) const override
    {
        // A list without an accessible name of its own is read out under the name of its box.
        if (t == QAccessible::Name && view()->accessibleName().isEmpty()) {
            const QAccessibleInterface *box = parent();
            return box ? box->text(QAccessible::Name) : QString();
        }
        return QAccessibleWidget::text(t);
    }
    // Counts the whole list, so a screen reader can say "row 3 of 5000" while only a page or so
    // has been read.
    int childCount() const override { return model().listCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A new hash entry starts as 0, which means not registered yet. Later calls find the
        // stored id, so each place keeps one interface however often it is asked for.
        QAccessible::Id &id = m_rows[index];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new LookupRowAccessible(view(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A child is recognised by its cell interface and by its table being this view; the answer
        // is then the place it was made with. The const_cast is needed because
        // tableCellInterface() is not const.
        if (const QAccessibleTableCellInterface *cell =
                child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr)
            if (cell->table() && cell->table()->object() == view())
                return cell->rowIndex();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        // indexAt() yields a place among the rows read. If those begin at list place 100, a hit on
        // row 3 returns child 103.
        return index.isValid() ? child(model().listPlace(index.row())) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int place = view()->currentListPlace();
        // Without keyboard focus in the view no row is reported as focused, in step with the
        // focused flag in the row's state().
        return place >= 0 && view()->hasFocus() ? child(place) : nullptr;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Column 0 is the only one, so a cell and its row are the same object.
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return view()->currentListPlace() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        const int place = view()->currentListPlace();
        return place >= 0 ? QList<QAccessibleInterface *>{child(place)} : QList<QAccessibleInterface *>{};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    // One column and single selection make the selected cells and selected rows the same count, 0
    // or 1.
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return childCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        const int place = view()->currentListPlace();
        return place >= 0 ? QList<int>{place} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    // The test for row >= 0 matters: currentListPlace() is -1 without a current row, and row -1
    // would otherwise count as selected.
    bool isRowSelected(int row) const override { return row >= 0 && view()->currentListPlace() == row; }
    bool selectRow(int row) override
    {
        // Only a row that has been read can be made current from outside.
        const int place = model().placeOfListPlace(row);
        if (place < 0)
            return false;
        // Takes the place among the rows read, not the list place. The view's currentChanged()
        // then announces the new row.
        view()->setCurrentIndex(model().index(place));
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    // Row ids by list place, filled by child() and emptied only with this object. It is mutable
    // because child() is const.
    mutable QHash<int, QAccessible::Id> m_rows;
};

} // namespace

QAccessibleInterface *lookupListAccessible(const QString &className, QObject *object)
{
    // Qt offers an object's class names in turn, from its own class up through its bases.
    // Answering only for the view's own name leaves the rest to other factories.
    if (className != QLatin1String(LookupListView::staticMetaObject.className()))
        return nullptr;
    auto *view = qobject_cast<LookupListView *>(object);
    return view ? new LookupListAccessible(view) : nullptr;
}

} // namespace tivelmar
