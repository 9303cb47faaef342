/*
 * Feeds a report from rows held in memory and keeps what was last passed to open(). The filter and
 * index are recorded, not applied, so a test hands over rows already chosen and sorted. A single
 * cursor, m_row, is shared by first(), next(), atEnd() and value(); open() does not rewind it.
 */
#pragma once

#include "reports/reportdatasource.h"

#include <QList>
#include <QVariantList>

namespace tivelmar::test {

/// Rows handed to a report straight from the test, recording what the engine asked.
class FedSource : public ReportDataSource {
public:
    FedSource(QList<ReportColumn> columns, QList<QVariantList> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
    {}

    void open(const RowRequest &request) override
    {
        ++opened;
        filter = request.filter;
        index = request.index;
    }
    QList<ReportColumn> columns() const override { return m_columns; }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool atEnd() const override { return m_row >= m_rows.size(); }
    // Both lookups need an index in range, so atEnd() must be false when this is called.
    QVariant value(int column) const override { return m_rows.at(m_row).at(column); }
    void restore() override { ++restored; }

    int opened = 0;
    int restored = 0;
    QString filter;
    QString index;

private:
    QList<ReportColumn> m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_row = 0;
};

} // namespace tivelmar::test
