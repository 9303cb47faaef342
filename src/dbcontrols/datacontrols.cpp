#include "dbcontrols/datacontrols.h"

#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "dbcontrols/tdbradiogroup.h"
#include "toolkit/widgetregistry.h"

namespace tivelmar {

void registerDataControls(ComponentRegistry &registry)
{
    addWidget<TDBEdit>(registry, QStringLiteral("TDBEdit"));
    addWidget<TDBComboBox>(registry, QStringLiteral("TDBComboBox"));
    addWidget<TDBLookupComboBox>(registry, QStringLiteral("TDBLookupComboBox"));
    addWidget<TDBRadioGroup>(registry, QStringLiteral("TDBRadioGroup"));
}

} // namespace tivelmar
