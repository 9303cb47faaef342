#pragma once

#include <QString>
#include <QVariantList>

namespace tivelmar::keptrecords {

/// A kept record as the engines hand it over: its key, when it was deleted (ISO text, UTC, as
/// "2027-01-04T10:15:00.000Z") and its values.
struct KeptRow {
    qint64 key = 0;
    QString deletedAt;
    QVariantList values;
};

/// What became of putting a kept record back into its table.
enum class PutBack {
    Done,
    InTable, ///< a record of that key is in the table: nothing changed
    NotKept, ///< no record of that key is kept (or kept longer than the days kept)
};

} // namespace tivelmar::keptrecords
