/*
 * Answers look-ups by name with a linear search over the column and index lists that a subclass
 * fills in; requiredColumn() relies on column() and turns its null result into an exception.
 */
#include "storage/schematable.h"

#include "core/errors.h"

namespace tivelmar::storage {

const FileColumn *SchemaTable::column(const QString &name) const
{
    for (const FileColumn &column : m_columns)
        if (column.name == name)
            return &column;
    // Runs only once the whole list has given no exact match: with fields Nome and NOME, a request
    // for NOME gets the second, not the first.
    for (const FileColumn &column : m_columns)
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

const FileColumn &SchemaTable::requiredColumn(const QString &name) const
{
    if (const FileColumn *found = column(name))
        return *found;
    throw EDBEngineError(QStringLiteral("The field %1 does not exist in %2").arg(name, location()));
}

std::optional<QStringList> SchemaTable::indexColumns(const QString &indexName) const
{
    for (const auto &[name, columns] : m_indexes)
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            return columns;
    return std::nullopt;
}

} // namespace tivelmar::storage
