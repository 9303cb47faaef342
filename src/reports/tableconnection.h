#pragma once

#include "reports/reportdatasource.h"

#include "data/ttable.h"

#include <QPointer>

namespace tivelmar {

/// A report's rows read from a record cursor. open() notes the cursor's open state, its record
/// (none when empty or inserting), suspends its bound controls and notes its filter, opens it if
/// closed, and sets the report's filter and order; first() settles a pending edit or insert as a move does;
/// restore() puts back the open state, the controls, the filter and order, and the noted record.
class TableConnection : public ReportDataSource {
public:
    explicit TableConnection(TTable *table);
    ~TableConnection() override;

    void open(const RowRequest &request) override;
    QList<ReportColumn> columns() const override;
    void first() override;
    void next() override;
    bool atEnd() const override;
    QVariant value(int column) const override;
    void restore() noexcept override;

private:
    QPointer<TTable> m_table;
    bool m_opened = false;
    bool m_controlsSuspended = false;
    bool m_wasActive = false;
    QVariant m_noted;
    QString m_filter;
    QString m_index;
    bool m_filtered = false;
    bool m_ordered = false;
    bool m_atEnd = true;
};

} // namespace tivelmar
