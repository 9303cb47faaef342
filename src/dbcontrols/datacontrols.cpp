#include "dbcontrols/datacontrols.h"

#include "toolkit/widgetregistry.h"
#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"

namespace tivelmar {

void registerDataControls(ComponentRegistry &registry)
{
    addWidget<TDBEdit>(registry, QStringLiteral("TDBEdit"));
    addWidget<TDBComboBox>(registry, QStringLiteral("TDBComboBox"));
}

} // namespace tivelmar
