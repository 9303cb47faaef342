/*
 * Supplies readiness rows worked out from a whole database; the table set here serves only to name
 * that database.
 */
#include "reports/trvreadinessconnection.h"

#include "reports/readinesssource.h"

namespace tivelmar {

TRvReadinessConnection::TRvReadinessConnection(QObject *parent)
    : TRvTableConnection(parent)
{}

std::unique_ptr<ReportDataSource> TRvReadinessConnection::makeSource() const
{
    if (!table())
        refuseUnset();
    return std::make_unique<ReadinessSource>(table()->databaseName());
}

} // namespace tivelmar
