#pragma once

#include "storage/storagetable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tivelmar::storage {

/// A table whose engine reads its columns and secondary indexes when it opens it: the look-ups by
/// name every engine answers alike, so that an engine only fills in what its schema says.
class SchemaTable : public Table {
public:
    const QList<FileColumn> &columns() const override { return m_columns; }
    /// Matched exactly first, then without regard to case.
    const FileColumn *column(const QString &name) const override;
    std::optional<QStringList> indexColumns(const QString &indexName) const override;
    /// The column of that name, as column() finds it; throws EDBEngineError naming the field and
    /// the table when there is none.
    const FileColumn &requiredColumn(const QString &name) const;

protected:
    /// The columns as cursors see them (never the record key), in the table's order.
    QList<FileColumn> m_columns;
    /// Each secondary index's name with its columns.
    QList<std::pair<QString, QStringList>> m_indexes;
};

} // namespace tivelmar::storage
