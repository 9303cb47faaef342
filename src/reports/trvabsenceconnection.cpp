#include "reports/trvabsenceconnection.h"

#include "reports/absencesource.h"
#include "reports/reporterror.h"

#include <QDate>

namespace tivelmar {

TRvAbsenceConnection::TRvAbsenceConnection(QObject *parent)
    : TRvTableConnection(parent)
{}

std::unique_ptr<ReportDataSource> TRvAbsenceConnection::makeSource() const
{
    if (!table() || !m_attendance)
        throw EReportError(
            QStringLiteral("The data connection %1 cannot be opened: it has no table").arg(objectName()));
    return std::make_unique<AbsenceSource>(table(), m_attendance, AbsenceSource::configuredDays(),
                                           QDate::currentDate());
}

} // namespace tivelmar
