#pragma once

#include "storage/fieldkind.h"
#include "storage/storagerow.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace tivelmar {

/// A column a report can print: its name and the kind of its values.
struct ReportColumn {
    QString name;
    FieldKind kind = FieldKind::Text;
    int digits = 0; ///< a number's digits, leading zeros included (a CEP's 8); 0 for the general format
};

/// One key of a report's order: a field and how it compares (alphabetically, letter case and
/// accents aside; by a month's place in the year; as stored).
struct OrderKey {
    QString field;
    storage::Collation collation = storage::Collation::Folded;
    bool operator==(const OrderKey &) const = default;
};

/// What a report asks of its rows: a filter (a cursor filter expression) and an order (the name
/// of an index of the table, or order keys, which win); empty for every row in the table's own
/// order. fields names the columns whose values it reads (empty for all of them): a source may
/// leave the others unread, and value() of one of them is then blank.
struct RowRequest {
    QString filter;
    QString index;
    QList<OrderKey> order;
    QStringList fields = {};
};

/// Where a report reads its rows. The engine calls open() once, then columns() and rowCount(),
/// then first() and next() until atEnd(), reading value() of each row, and restore() once when it
/// has finished, also after a failure or a cancelled run.
class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual void open(const RowRequest &request) = 0;
    virtual QList<ReportColumn> columns() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool atEnd() const = 0;
    /// How many rows first() and next() go through. This default goes through them; a source
    /// that can count them without reading them says so.
    virtual qint64 rowCount()
    {
        qint64 rows = 0;
        for (first(); !atEnd(); next())
            ++rows;
        return rows;
    }
    /// The current row's value of a column: double, QString or QDate; null when blank.
    virtual QVariant value(int column) const = 0;
    /// Puts back what open() changed. Must not throw when called after a failed open().
    virtual void restore() = 0;
};

} // namespace tivelmar
