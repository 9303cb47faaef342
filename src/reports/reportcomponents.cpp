/*
 * Puts the report project component and its three kinds of connection into the caller's registry,
 * each under a text name spelled like its class; a new report component needs its own line here.
 */
#include "reports/reportcomponents.h"

#include "core/componentregistry.h"
#include "reports/trvabsenceconnection.h"
#include "reports/trvproject.h"
#include "reports/trvreadinessconnection.h"
#include "reports/trvtableconnection.h"

namespace tivelmar {

void registerReportComponents(ComponentRegistry &registry)
{
    registry.add<TRvProject>(QStringLiteral("TRvProject"));
    registry.add<TRvTableConnection>(QStringLiteral("TRvTableConnection"));
    registry.add<TRvReadinessConnection>(QStringLiteral("TRvReadinessConnection"));
    registry.add<TRvAbsenceConnection>(QStringLiteral("TRvAbsenceConnection"));
}

} // namespace tivelmar
