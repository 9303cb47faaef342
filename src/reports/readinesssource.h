#pragma once

#include "reports/examreadiness.h"
#include "reports/reportdatasource.h"

#include <QDate>

namespace tivelmar {

/// The rows of the report "Aptos para Exame", worked out (examreadiness) from one snapshot of each
/// table it reads: the belts, the students, their promotions and the attendance entries. Columns:
/// "Grupo" (a belt's heading or total, or a closing line), "Aluno", "Faixa atual", "Desde",
/// "Meses", "Aulas", "Próxima faixa", "Situação". The report's filter and order play no part.
/// Failures to read throw EDBEngineError naming the table.
class ReadinessSource : public ReportDataSource {
public:
    /// databaseName: the database the windows name; today: the day months are counted to.
    explicit ReadinessSource(QString databaseName, QDate today = QDate::currentDate());

    void open(const RowRequest &request) override;
    QList<ReportColumn> columns() const override;
    void first() override { m_at = 0; }
    void next() override { ++m_at; }
    bool atEnd() const override { return m_at >= m_lines.size(); }
    qint64 rowCount() override { return m_lines.size(); }
    QVariant value(int column) const override;
    void restore() override {}

private:
    QString m_databaseName;
    QDate m_today;
    QList<examreadiness::Line> m_lines;
    qsizetype m_at = 0;
};

} // namespace tivelmar
