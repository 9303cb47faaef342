#pragma once

#include "reports/reportdatasource.h"

#include <QDate>
#include <QPointer>

namespace tivelmar {

class TTable;

/// The rows of the absence list: every student whose newest attendance entry (by its stamp,
/// DataRegistro) is more than days days before today, and every student with no entry at all,
/// with the guardian's name and phones and the student's phone. Students never seen come first,
/// then the longest absent; students whose entries all lack a stamp come last, counted apart
/// ("sem data de registro"). Entries name students by NomeAluno, so students who share a name
/// share their entries. Both tables are read from snapshots taken at the first first(); a closed
/// cursor is opened for the run and closed again at restore(), and no cursor is moved.
class AbsenceSource : public ReportDataSource {
public:
    /// The default of the setting Relatorios/DiasAusencia.
    static constexpr int defaultDays = 21;
    static const QString neverSeenText;
    static const QString unstampedText;

    AbsenceSource(TTable *students, TTable *attendance, int days, const QDate &today);
    ~AbsenceSource() override;

    /// The days the user's settings give (Relatorios/DiasAusencia), else defaultDays.
    static int configuredDays();

    void open(const RowRequest &request) override;
    QList<ReportColumn> columns() const override;
    void first() override;
    void next() override;
    bool atEnd() const override;
    qint64 rowCount() override;
    QVariant value(int column) const override;
    void restore() noexcept override;

private:
    void read();

    QPointer<TTable> m_students;
    QPointer<TTable> m_attendance;
    int m_days;
    QDate m_today;
    bool m_openedStudents = false;
    bool m_openedAttendance = false;
    bool m_read = false;
    QList<QVariantList> m_rows;
    qsizetype m_place = 0;
};

} // namespace tivelmar
