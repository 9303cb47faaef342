#pragma once

#include "storage/storagerow.h"

#include <optional>

namespace tivelmar::storage {

/// Reads records of one table in the order and under the condition of its ReadSpec, by key: each
/// read seeks from a known position and returns at most count rows (keyset paging), so the
/// table's size does not matter. No statement stays open between calls, so writers are never
/// held up. Failures throw EDBEngineError without a cursor name.
class RowReader {
public:
    virtual ~RowReader() = default;

    /// The first (last) rows, nearest the start (end) first.
    virtual QList<Row> first(int count) = 0;
    virtual QList<Row> last(int count) = 0;
    /// Rows after (before) a position in order, nearest first. Only from.key and
    /// from.orderValues are read; the row need not exist any more.
    virtual QList<Row> after(const Row &from, int count) = 0;
    virtual QList<Row> before(const Row &from, int count) = 0;
    /// The row with that key; with matchCondition, only when it also meets the condition.
    virtual std::optional<Row> byKey(qint64 key, bool matchCondition = false) = 0;
    /// The first row in order whose text column starts with prefix, letter case aside (Unicode
    /// case folding, so "á" finds "Álvaro"); std::nullopt when none does. An empty prefix finds
    /// the first row.
    virtual std::optional<Row> firstWithPrefix(const QString &column, const QString &prefix) = 0;
    /// How many rows meet the condition, counted by the engine (no row is read here).
    virtual qint64 count() = 0;
    /// How many of them come before a position in order (the place a row there would take).
    virtual qint64 countBefore(const Row &from) = 0;
    /// The row at a place in order (0 is the first); std::nullopt past the end.
    virtual std::optional<Row> at(qint64 place) = 0;
    /// The first row after from in order (from the start when from is std::nullopt) that meets
    /// the find, going on from the start after the last row, so that from itself comes last;
    /// std::nullopt when no row does. Rows outside the reader's condition are never found.
    virtual std::optional<Row> findNext(const std::optional<Row> &from, const FindSpec &find) = 0;
};

} // namespace tivelmar::storage
