/*
 * Fills the component registry, tying each class name to the way an object of that class is made.
 * Widgets go through addWidget, whose factory passes the parent on as a QWidget.
 */
#include "toolkit/toolkitcomponents.h"

#include "toolkit/tbitbtn.h"
#include "toolkit/tgroupbox.h"
#include "toolkit/timage.h"
#include "toolkit/tlabel.h"
#include "toolkit/tmainmenu.h"
#include "toolkit/tpanel.h"
#include "toolkit/tstatusbar.h"
#include "toolkit/ttimer.h"
#include "toolkit/widgetregistry.h"

namespace tivelmar {

void registerToolkitComponents(ComponentRegistry &registry)
{
    addWidget<TLabel>(registry, QStringLiteral("TLabel"));
    addWidget<TPanel>(registry, QStringLiteral("TPanel"));
    addWidget<TGroupBox>(registry, QStringLiteral("TGroupBox"));
    addWidget<TBitBtn>(registry, QStringLiteral("TBitBtn"));
    addWidget<TImage>(registry, QStringLiteral("TImage"));
    addWidget<TStatusBar>(registry, QStringLiteral("TStatusBar"));
    // These three derive from QObject and not QWidget, so they are added directly.
    registry.add<TMainMenu>(QStringLiteral("TMainMenu"));
    registry.add<TMenuItem>(QStringLiteral("TMenuItem"));
    registry.add<TTimer>(QStringLiteral("TTimer"));
}

} // namespace tivelmar
