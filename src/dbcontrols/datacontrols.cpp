/*
 * Registers the data-bound widgets under their class names and installs the accessibility
 * factories for combo boxes and lookup lists.
 */
#include "dbcontrols/datacontrols.h"

#include "dbcontrols/datacomboaccessible.h"
#include "dbcontrols/lookuplistaccessible.h"
#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "dbcontrols/tdbradiogroup.h"
#include "toolkit/widgetregistry.h"

#include <QAccessible>

namespace tivelmar {

void registerDataControls(ComponentRegistry &registry)
{
    addWidget<TDBEdit>(registry, QStringLiteral("TDBEdit"));
    addWidget<TDBComboBox>(registry, QStringLiteral("TDBComboBox"));
    addWidget<TDBLookupComboBox>(registry, QStringLiteral("TDBLookupComboBox"));
    addWidget<TDBRadioGroup>(registry, QStringLiteral("TDBRadioGroup"));
    QAccessible::removeFactory(&dataComboAccessible); // registered once, however often called
    QAccessible::installFactory(&dataComboAccessible);
    // Removed before it is installed for the same reason as above, so repeated calls leave one
    // entry.
    QAccessible::removeFactory(&lookupListAccessible);
    QAccessible::installFactory(&lookupListAccessible);
}

} // namespace tivelmar
