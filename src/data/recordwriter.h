#pragma once

#include "storage/storagerow.h"

#include <QSet>
#include <QVariantList>
#include <functional>

namespace tivelmar {

class FieldBinding;
namespace storage {
class Table;
}

/// Writing a cursor's record through the storage interface, each write one transaction: on disk
/// when it returns; on failure nothing of it stays and the error (EDBEngineError, no cursor name)
/// says why.
namespace recordwriter {

/// What a write also does inside its transaction, told the record's key once the record is
/// written (or removed) and before the commit; what it throws rolls the whole write back.
using AlsoInside = std::function<void(qint64 key)>;

/// Adds the record held in buffer (one value per bound field); returns its new key.
qint64 insertRecord(storage::Table &table, const FieldBinding &binding, const QVariantList &buffer,
                    const AlsoInside &alsoInside = {});

/// Writes the changed fields of buffer into the record read as base, but only if the record still
/// holds base's values in every bound column: a record changed (Changed) or deleted (Deleted) by
/// another program since it was read is left as it is, and nothing is written.
storage::WriteOutcome updateRecord(storage::Table &table, const FieldBinding &binding,
                                   const QVariantList &buffer, const QSet<int> &changed,
                                   const storage::Row &base, const AlsoInside &alsoInside = {});

/// Removes the record with that key; one already gone is no error.
void deleteRecord(storage::Table &table, qint64 key, const AlsoInside &alsoInside = {});

} // namespace recordwriter
} // namespace tivelmar
