#pragma once

#include "reports/trvtableconnection.h"

namespace tivelmar {

/// The absence list's data connection: the students of its Table, measured against the
/// attendance entries of Attendance (see AbsenceSource), with the days of the user's settings.
class TRvAbsenceConnection : public TRvTableConnection {
    Q_OBJECT
    Q_PROPERTY(tivelmar::TTable *Attendance READ attendance WRITE setAttendance)
public:
    explicit TRvAbsenceConnection(QObject *parent = nullptr);

    TTable *attendance() const { return m_attendance; }
    void setAttendance(TTable *table) { m_attendance = table; }

    /// Throws EReportError when either table is not set.
    std::unique_ptr<ReportDataSource> makeSource() const override;

private:
    QPointer<TTable> m_attendance;
};

} // namespace tivelmar
