/*
 * Ties a table to the reports that read it by component name. The table is held by a guarded
 * pointer, so one destroyed meanwhile is refused like one never set.
 */
#include "reports/trvtableconnection.h"

#include "data/ttable.h"
#include "reports/reporterror.h"
#include "reports/tableconnection.h"

namespace tivelmar {

TRvTableConnection::TRvTableConnection(QObject *parent)
    : QObject(parent)
{}

TRvTableConnection::~TRvTableConnection() = default;

std::unique_ptr<ReportDataSource> TRvTableConnection::makeSource() const
{
    if (!m_table)
        refuseUnset();
    return std::make_unique<TableConnection>(m_table);
}

void TRvTableConnection::refuseUnset() const
{
    throw EReportError(
        QStringLiteral("The data connection %1 cannot be opened: it has no table").arg(objectName()));
}

} // namespace tivelmar
