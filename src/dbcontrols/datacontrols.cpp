#include "dbcontrols/datacontrols.h"

#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"
#include "toolkit/widgetregistry.h"

namespace tivelmar {

void registerDataControls(ComponentRegistry &registry)
{
    addWidget<TDBEdit>(registry, QStringLiteral("TDBEdit"));
    addWidget<TDBComboBox>(registry, QStringLiteral("TDBComboBox"));
}

} // namespace tivelmar
