#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace tivelmar {

/// What assistive technology reads of the data-bound combo boxes (lookup box, month box): a combo
/// box named by its label, whose value and text are the text it shows, with the action that opens
/// its list and, while the list is open, the list as its child (see ComboAccessible).
QAccessibleInterface *dataComboAccessible(const QString &className, QObject *object);

} // namespace tivelmar
