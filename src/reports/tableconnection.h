#pragma once

#include "reports/reportdatasource.h"

#include "data/ttable.h"
#include "storage/storagerow.h"

#include <QPointer>
#include <memory>

namespace tivelmar {

namespace storage {
class RowReader;
}

/// A report's rows read from one snapshot of a record cursor's table. open() notes the cursor's
/// open state, its record (none when empty or inserting) and its filter, suspends its bound
/// controls and opens it if closed. The first first() settles a pending edit or insert as a move
/// does, then takes the snapshot (the cursor's fields; the report's filter and order, else the
/// cursor's own) and lets the controls follow the cursor again: the rows printed are those of that
/// one moment, whatever is done with the cursor or the table meanwhile, and the cursor itself is
/// never moved by the reading. restore() puts back the open state, the controls, the filter and
/// order, and the noted record, unless someone has moved the cursor since the snapshot, in which
/// case it stays where it was taken. Throws EReportError when the cursor has gone.
class TableConnection : public ReportDataSource {
public:
    explicit TableConnection(TTable *table);
    ~TableConnection() override;

    void open(const RowRequest &request) override;
    QList<ReportColumn> columns() const override;
    void first() override;
    void next() override;
    bool atEnd() const override;
    /// Counted by the engine in the snapshot (taken here when first() has not taken it yet).
    qint64 rowCount() override;
    QVariant value(int column) const override;
    void restore() noexcept override;

private:
    TTable &table() const;
    void takeSnapshot();
    void resumeControls();

    QPointer<TTable> m_table;
    RowRequest m_request;
    bool m_opened = false;
    bool m_controlsSuspended = false;
    bool m_wasActive = false;
    QVariant m_noted;
    QVariant m_left; // where the settling left the cursor
    QString m_filter;
    QString m_index;
    bool m_filtered = false;

    std::unique_ptr<storage::RowReader> m_snapshot;
    QList<FieldKind> m_kinds;
    QList<int> m_places; // where each field's value stands in a row; -1 when it is not read
    QList<storage::Row> m_page;
    qsizetype m_place = 0;
    bool m_lastPage = true;
    bool m_atEnd = true;
};

} // namespace tivelmar
