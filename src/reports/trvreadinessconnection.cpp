#include "reports/trvreadinessconnection.h"

#include "reports/readinesssource.h"
#include "reports/reporterror.h"

namespace tivelmar {

TRvReadinessConnection::TRvReadinessConnection(QObject *parent)
    : TRvTableConnection(parent)
{}

std::unique_ptr<ReportDataSource> TRvReadinessConnection::makeSource() const
{
    if (!table())
        throw EReportError(
            QStringLiteral("The data connection %1 cannot be opened: it has no table").arg(objectName()));
    return std::make_unique<ReadinessSource>(table()->databaseName());
}

} // namespace tivelmar
