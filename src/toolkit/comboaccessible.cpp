/*
 * Presents a combo box to assistive technology through Qt's accessibility interfaces. The shown
 * text is the common source: value() reads it, and the text methods derive lengths, substrings and
 * character positions from it on each call, so nothing is cached. openList() plays the same part
 * for the drop-down list, deciding the expanded state and whether an extra child exists. The free
 * functions at the end announce a change of the shown text and create the interface for a
 * NamedComboBox.
 */
#include "toolkit/comboaccessible.h"

#include "toolkit/namedcombobox.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace tivelmar {

ComboAccessible::ComboAccessible(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{}

QComboBox *ComboAccessible::box() const
{
    // The cast needs no check because the constructor accepts nothing but a QComboBox.
    return static_cast<QComboBox *>(widget());
}

QString ComboAccessible::value() const
{
    return box()->currentText();
}

QWidget *ComboAccessible::openList() const
{
    QAbstractItemView *view = box()->view();
    return view && view->isVisible() ? view : nullptr;
}

// Qt asks for the optional interfaces through this method; without the text case, a reader would
// not find the text methods below.
void *ComboAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ComboAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        // The accessible name, else the label whose buddy the box is (never its value).
        return QAccessibleWidget::text(t).trimmed();
    case QAccessible::Value:
        return value();
    default:
        return QAccessibleWidget::text(t);
    }
}

// Starts from the widget's general state and sets the combo box flags over it. Expanded and
// collapsed are kept opposite, both following whether the list is visible at this moment.
QAccessible::State ComboAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = box()->isEditable();
    s.readOnly = !box()->isEditable();
    s.hasPopup = true;
    s.expandable = true;
    s.expanded = openList() != nullptr;
    s.collapsed = !s.expanded;
    return s;
}

int ComboAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + (openList() ? 1 : 0);
}

// The open list comes after the widget's own children: with two of those, indexes 0 and 1 go to
// the base class and 2 is the list. childCount() and indexOfChild() must keep to the same
// numbering. Once the list closes, its index gives nullptr.
QAccessibleInterface *ComboAccessible::child(int index) const
{
    const int own = QAccessibleWidget::childCount();
    if (index < own)
        return QAccessibleWidget::child(index);
    QWidget *list = openList();
    return index == own && list ? QAccessible::queryAccessibleInterface(list) : nullptr;
}

int ComboAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    QWidget *list = openList();
    if (list && child && child->object() == list)
        return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
}

QStringList ComboAccessible::actionNames() const
{
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

// Pressing the box and asking for its menu both open the list; other actions are left to the base
// class.
void ComboAccessible::doAction(const QString &action)
{
    if (action == showMenuAction() || action == pressAction())
        box()->showPopup();
    else
        QAccessibleWidget::doAction(action);
}

void ComboAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

int ComboAccessible::cursorPosition() const
{
    return characterCount();
}

// Offsets are clamped, not rejected, and a negative end means the end of the text. With "Verde",
// (1, 3) gives "er", (2, -1) gives "rde", and (4, 2) gives an empty text, since the end is never
// let below the start.
QString ComboAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = value();
    const int from = std::clamp(startOffset, 0, int(shown.size()));
    const int to = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, from, int(shown.size()));
    return shown.mid(from, to - from);
}

int ComboAccessible::characterCount() const
{
    return int(value().size());
}

// Computed from the font's metrics, in screen coordinates. If the characters are 10 wide, offset 2
// starts at 4 + 20 = 24 in the widget; a 16 high line in a 30 high box starts at (30 - 16) / 2 =
// 7. An offset outside the text gives an empty rectangle.
QRect ComboAccessible::characterRect(int offset) const
{
    const QString shown = value();
    if (offset < 0 || offset >= shown.size())
        return {};
    const QFontMetrics metrics = widget()->fontMetrics();
    const int left = 4 + metrics.horizontalAdvance(shown.left(offset));
    const QRect local(left, (widget()->height() - metrics.height()) / 2,
                      metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    return QRect(widget()->mapToGlobal(local.topLeft()), local.size());
}

// Takes a screen point, as characterRect() returns screen rectangles, and tries the characters
// from the left. A point beside, above or below the text gives -1.
int ComboAccessible::offsetAtPoint(const QPoint &point) const
{
    const QString shown = value();
    for (int i = 0; i < shown.size(); ++i)
        if (characterRect(i).contains(point))
            return i;
    return -1;
}

// Reports the whole text as one run without attributes; a negative offset gets the empty run 0 to
// 0.
QString ComboAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = offset < 0 ? 0 : characterCount();
    return {};
}

// Does nothing unless assistive technology is active. The text event describes a replacement from
// offset 0, so both texts must be passed complete, not just the part that differs.
void announceComboValue(QComboBox *box, const QString &before, const QString &after)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent valueChanged(box, after);
    QAccessible::updateAccessibility(&valueChanged);
    QAccessibleTextUpdateEvent textChanged(box, 0, before, after);
    QAccessible::updateAccessibility(&textChanged);
}

// Returning nullptr tells Qt that this factory does not handle the class, so that it can go on to
// others.
QAccessibleInterface *namedComboAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(NamedComboBox::staticMetaObject.className()))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box ? new ComboAccessible(box) : nullptr;
}

} // namespace tivelmar
