/*
 * Serves a list from a table in pages. The constructor resolves field names to table columns and
 * opens one ordered reader, which page and findPrefix share. Rows leave with their stored values
 * converted by the field kinds noted at construction. The cursor's name and a share of the table
 * are kept, so later calls never go back to the cursor.
 */
#include "data/rowpager.h"

#include "core/errors.h"
#include "data/filecolumn.h"
#include "data/storage/rowreader.h"
#include "data/storage/storagetable.h"
#include "data/tfield.h"
#include "data/ttable.h"

namespace tivelmar {

RowPager::RowPager(const TTable &cursor, const QStringList &columns, const QString &orderField)
    : m_cursorName(cursor.objectName())
    , m_table(cursor.storageTable())
{
    if (!m_table)
        cursor.raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
    const auto columnOf = [&](const QString &name) {
        const TField *field = cursor.fieldByName(name);
        const FileColumn *column = m_table->column(field->fieldName());
        if (!column)
            cursor.raise(QStringLiteral("Field '%1' not found").arg(name));
        return std::pair{column->name, int(field->kind())};
    };
    storage::ReadSpec spec;
    for (const QString &name : columns) {
        const auto [column, kind] = columnOf(name);
        spec.columns.append(column);
        // Kept in step with spec.columns: entry i is the kind by which converted reads value i.
        m_kinds.append(kind);
    }
    // The order column is not added to the columns read, so a list can be sorted by a field it
    // does not return.
    m_orderColumn = columnOf(orderField).first;
    spec.orderColumns = {m_orderColumn};
    try {
        m_reader = m_table->reader(spec);
    } catch (const EDBEngineError &error) {
        throw EDBEngineError(m_cursorName + QStringLiteral(": ") + error.message());
    }
}

// Defined here because the header only declares RowReader, and destroying the unique_ptr needs the
// complete type.
RowPager::~RowPager() = default;

storage::Row RowPager::converted(storage::Row row) const
{
    // Only the values are replaced; whatever else the row carries passes through unchanged.
    for (int i = 0; i < row.values.size(); ++i)
        row.values[i] = filecolumns::fromStorage(row.values.at(i), FieldKind(m_kinds.at(i)));
    return row;
}

QList<storage::Row> RowPager::page(const std::optional<storage::Row> &position, int count)
{
    try {
        QList<storage::Row> rows = position ? m_reader->after(*position, count) : m_reader->first(count);
        for (storage::Row &row : rows)
            row = converted(std::move(row));
        return rows;
    } catch (const EDBEngineError &error) {
        throw EDBEngineError(m_cursorName + QStringLiteral(": ") + error.message());
    }
}

std::optional<storage::Row> RowPager::findPrefix(const QString &prefix)
{
    try {
        // Searches the column the reader is ordered by.
        std::optional<storage::Row> row = m_reader->firstWithPrefix(m_orderColumn, prefix);
        if (row)
            row = converted(std::move(*row));
        return row;
    } catch (const EDBEngineError &error) {
        throw EDBEngineError(m_cursorName + QStringLiteral(": ") + error.message());
    }
}

} // namespace tivelmar
