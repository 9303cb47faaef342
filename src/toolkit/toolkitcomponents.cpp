#include "toolkitcomponents.h"

#include "componentregistry.h"
#include "tbitbtn.h"
#include "tgroupbox.h"
#include "timage.h"
#include "tlabel.h"
#include "tmainmenu.h"
#include "tpanel.h"
#include "tstatusbar.h"
#include "ttimer.h"

namespace tivelmar {

void registerToolkitComponents(ComponentRegistry &registry)
{
    registry.add<TLabel>(QStringLiteral("TLabel"));
    registry.add<TPanel>(QStringLiteral("TPanel"));
    registry.add<TGroupBox>(QStringLiteral("TGroupBox"));
    registry.add<TBitBtn>(QStringLiteral("TBitBtn"));
    registry.add<TImage>(QStringLiteral("TImage"));
    registry.add<TStatusBar>(QStringLiteral("TStatusBar"));
    registry.add<TMainMenu>(QStringLiteral("TMainMenu"));
    registry.add<TMenuItem>(QStringLiteral("TMenuItem"));
    registry.add<TTimer>(QStringLiteral("TTimer"));
}

} // namespace tivelmar
