#pragma once

#include "core/component.h"

#include <QObject>
#include <QPointer>
#include <vector>

namespace tivelmar {

class TTable;
class DataLink;

/// Binds one cursor to a window's data-bound controls; automatic edit on by default.
class TDataSource : public QObject, public Component {
    Q_OBJECT
    Q_MOC_INCLUDE("data/ttable.h")
    Q_PROPERTY(tivelmar::TTable *DataSet READ dataSet WRITE setDataSet)
    Q_PROPERTY(bool AutoEdit READ autoEdit WRITE setAutoEdit)
public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;

    TTable *dataSet() const;
    void setDataSet(TTable *table);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

    /// Automatic edit: in browse state with AutoEdit on, calls Edit on the cursor (which on an
    /// empty table starts an insert). Errors of Edit propagate.
    void edit();

    /// Links attached to this source (not owned). Used by the cursor to notify.
    const std::vector<DataLink *> &links() const { return m_links; }
    void addLink(DataLink *link);
    void removeLink(DataLink *link);

private:
    QPointer<TTable> m_dataSet;
    bool m_autoEdit = true;
    std::vector<DataLink *> m_links;
};

} // namespace tivelmar
