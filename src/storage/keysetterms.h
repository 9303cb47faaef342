#pragma once

#include "storage/storagerow.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

/// The SQL the engines' readers share for reading by key from a known position (keyset paging).
namespace tivelmar::storage::keyset {

/// The terms that hold a row's first upTo order values as they are ("column = ?", or
/// "column IS NULL" for a blank), joined by AND; empty for none. The values the placeholders bind
/// are appended to values, in their order. quotedOrder: the order columns as the engine's SQL
/// names them.
QString equalPrefix(const QStringList &quotedOrder, const Row &row, int upTo, QVariantList &values);

} // namespace tivelmar::storage::keyset
