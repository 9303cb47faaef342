#pragma once

#include <QDateTime>
#include <QVariantList>

namespace tivelmar::storage {

/// How long an engine keeps a deleted record before it is purged.
inline constexpr int deletedRecordDays = 30;

/// A record deleted from a table and kept by its engine (see Table::deletedRecords): its key,
/// when it was deleted, and the values of the columns asked for, raw as stored (null for a column
/// the kept record lacks).
struct DeletedRecord {
    qint64 key = 0;
    QDateTime deletedAt; ///< UTC
    QVariantList values;
};

} // namespace tivelmar::storage
