#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace tivelmar {

/// What assistive technology reads of the data-bound combo boxes (lookup box, month box): a combo
/// box named by its label, whose value is the text it shows, with the action that opens its list.
/// The platform's own reading names a combo box by its text, which hides the label.
QAccessibleInterface *dataComboAccessible(const QString &className, QObject *object);

} // namespace tivelmar
