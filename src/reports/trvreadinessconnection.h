#pragma once

#include "reports/trvtableconnection.h"

namespace tivelmar {

/// The data connection of the report "Aptos para Exame": its rows are worked out from the
/// database of its Table (ReadinessSource) rather than read from that table.
class TRvReadinessConnection : public TRvTableConnection {
    Q_OBJECT
public:
    explicit TRvReadinessConnection(QObject *parent = nullptr);

    /// Throws EReportError when no table is set.
    std::unique_ptr<ReportDataSource> makeSource() const override;
};

} // namespace tivelmar
