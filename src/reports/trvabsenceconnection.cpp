/*
 * Supplies the absence list's rows from two tables, both checked first; the configured days and
 * today's date are taken anew for each source made.
 */
#include "reports/trvabsenceconnection.h"

#include "reports/absencesource.h"

#include <QDate>

namespace tivelmar {

TRvAbsenceConnection::TRvAbsenceConnection(QObject *parent)
    : TRvTableConnection(parent)
{}

std::unique_ptr<ReportDataSource> TRvAbsenceConnection::makeSource() const
{
    if (!table() || !m_attendance)
        refuseUnset();
    return std::make_unique<AbsenceSource>(table(), m_attendance, AbsenceSource::configuredDays(),
                                           QDate::currentDate());
}

} // namespace tivelmar
