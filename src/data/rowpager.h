#pragma once

#include "data/storage/storagerow.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tivelmar {

class TTable;
namespace storage {
class RowReader;
class Table;
} // namespace storage

/// Rows of an open cursor's table for a list (a lookup box's pop-up): read a page at a time in
/// the order of one column, and searched by a prefix, never loading the whole table. Reads the
/// file as it is now (not the cursor's buffer) and ignores the cursor's filter. Holds the table
/// open while it lives, even when the cursor closes. Failures throw EDBEngineError under the
/// cursor's name.
class RowPager {
public:
    /// columns: fields of the cursor to read (by field name); orderField: the field that orders
    /// the list (ties by record key). Throws "<cursor>: Field '<name>' not found", or when the
    /// cursor is not open.
    RowPager(const TTable &cursor, const QStringList &columns, const QString &orderField);
    ~RowPager();
    RowPager(const RowPager &) = delete;
    RowPager &operator=(const RowPager &) = delete;

    /// Up to count rows after position (from the start when std::nullopt), in list order.
    /// Row::values holds the requested columns in order, as the fields hold them (QString,
    /// double, QDate or null).
    QList<storage::Row> page(const std::optional<storage::Row> &position, int count);
    /// The first row in list order whose orderField text starts with prefix, letter case aside.
    std::optional<storage::Row> findPrefix(const QString &prefix);

private:
    storage::Row converted(storage::Row row) const;

    QString m_cursorName;
    std::shared_ptr<storage::Table> m_table;
    std::unique_ptr<storage::RowReader> m_reader;
    QString m_orderColumn;
    QList<int> m_kinds; // FieldKind of each column, as int
};

} // namespace tivelmar
