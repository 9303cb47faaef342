#include "storage/schematable.h"

namespace tivelmar::storage {

const FileColumn *SchemaTable::column(const QString &name) const
{
    for (const FileColumn &column : m_columns)
        if (column.name == name)
            return &column;
    for (const FileColumn &column : m_columns)
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

std::optional<QStringList> SchemaTable::indexColumns(const QString &indexName) const
{
    for (const auto &[name, columns] : m_indexes)
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            return columns;
    return std::nullopt;
}

} // namespace tivelmar::storage
