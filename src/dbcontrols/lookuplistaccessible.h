#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace tivelmar {

/// What assistive technology reads of a lookup box's open list: a list that is the box's child,
/// with one row per row of the whole list (as many as the list cursor's table holds, though only
/// some have been read), the current row selected and focused. A row that has not been read is
/// read from the table when it is asked for.
QAccessibleInterface *lookupListAccessible(const QString &className, QObject *object);

} // namespace tivelmar
