/*
 * Adds the data-bound edit and combo box to a component registry under their class names.
 */
#include "datacontrols.h"

#include "componentregistry.h"
#include "tdbcombobox.h"
#include "tdbedit.h"

namespace tivelmar {

void registerDataControls(ComponentRegistry &registry)
{
    registry.add<TDBEdit>(QStringLiteral("TDBEdit"));
    registry.add<TDBComboBox>(QStringLiteral("TDBComboBox"));
}

} // namespace tivelmar
