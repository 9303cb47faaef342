#pragma once

#include "core/component.h"

#include "data/ttable.h"
#include <QObject>

#include <QPointer>
#include <memory>

namespace tivelmar {

class ReportDataSource;

/// A report data connection over a record cursor, reached by reports through its component name.
/// RuntimeVisibility is kept as stored; the connection serves only this program's reports.
class TRvTableConnection : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(tivelmar::TTable *Table READ table WRITE setTable)
    Q_PROPERTY(QString RuntimeVisibility READ runtimeVisibility WRITE setRuntimeVisibility)
public:
    explicit TRvTableConnection(QObject *parent = nullptr);
    ~TRvTableConnection() override;

    TTable *table() const { return m_table; }
    void setTable(TTable *table) { m_table = table; }
    QString runtimeVisibility() const { return m_runtimeVisibility; }
    void setRuntimeVisibility(const QString &visibility) { m_runtimeVisibility = visibility; }

    /// The rows of the table for one run (see TableConnection for what it notes and restores).
    /// Throws EReportError when no table is set.
    virtual std::unique_ptr<ReportDataSource> makeSource() const;

protected:
    /// Throws EReportError naming this connection: a table it reads is not set.
    [[noreturn]] void refuseUnset() const;

private:
    QPointer<TTable> m_table;
    QString m_runtimeVisibility;
};

} // namespace tivelmar
