/*
 * Turns a buffer of field values into column names and stored values, and writes them to a storage
 * table inside a transaction. Each of the three writes runs the caller's alsoInside step, if
 * given, after its own change and before the commit, so an exception from that step leaves before
 * anything is committed.
 */
#include "data/recordwriter.h"

#include "data/fieldbinding.h"
#include "data/tfield.h"
#include "storage/storagetable.h"

#include <algorithm>

namespace tivelmar::recordwriter {

namespace {

// Several fields may stand on one column: the last one written wins.
void put(const FieldBinding &binding, const QVariantList &buffer, int index, QStringList &names,
         QVariantList &values)
{
    const QString &column = binding.columns().at(index);
    const QVariant value = filecolumns::toStorage(buffer.at(index), binding.fields().at(index)->kind());
    // Each column is named once per statement: if fields 1 and 4 share a column and hold 3 and 7,
    // the column is listed once with 7.
    const qsizetype at = names.indexOf(column);
    if (at >= 0) {
        values[at] = value;
    } else {
        names.append(column);
        values.append(value);
    }
}

} // namespace

qint64 insertRecord(storage::Table &table, const FieldBinding &binding, const QVariantList &buffer,
                    const AlsoInside &alsoInside)
{
    QStringList names;
    QVariantList values;
    for (int i = 0; i < binding.fields().size(); ++i)
        put(binding, buffer, i, names, values);
    const std::unique_ptr<storage::Transaction> transaction = table.begin();
    const qint64 key = table.insert(names, values);
    if (alsoInside)
        alsoInside(key);
    transaction->commit();
    return key;
}

storage::WriteOutcome updateRecord(storage::Table &table, const FieldBinding &binding,
                                   const QVariantList &buffer, const QSet<int> &changed,
                                   const storage::Row &base, const AlsoInside &alsoInside)
{
    QStringList names;
    QVariantList values;
    // A QSet has no fixed iteration order; sorting makes the highest changed field index win on a
    // shared column.
    QList<int> order(changed.cbegin(), changed.cend());
    std::sort(order.begin(), order.end());
    for (int index : std::as_const(order))
        put(binding, buffer, index, names, values);

    // base.values holds one raw value per bound field, in field order.
    QStringList expectedColumns;
    // The expected values cover every bound column, not just the changed ones. Fields on one
    // column would repeat it, so only the first is taken.
    QVariantList expectedValues;
    for (int i = 0; i < binding.columns().size(); ++i) {
        if (expectedColumns.contains(binding.columns().at(i)))
            continue;
        expectedColumns.append(binding.columns().at(i));
        expectedValues.append(base.values.at(i));
    }

    const std::unique_ptr<storage::Transaction> transaction = table.begin();
    const storage::WriteOutcome outcome =
        table.update(base.key, names, values, expectedColumns, expectedValues);
    // With no changed fields update() still runs and its outcome is returned, but alsoInside and
    // the commit are skipped, as they are for any outcome other than Done.
    if (outcome == storage::WriteOutcome::Done && !names.isEmpty()) {
        if (alsoInside)
            alsoInside(base.key);
        transaction->commit();
    }
    return outcome;
}

void deleteRecord(storage::Table &table, qint64 key, const AlsoInside &alsoInside)
{
    const std::unique_ptr<storage::Transaction> transaction = table.begin();
    // Any outcome other than Done skips alsoInside; the commit still follows, and the caller is
    // not told the outcome.
    if (table.remove(key) == storage::WriteOutcome::Done && alsoInside)
        alsoInside(key);
    transaction->commit();
}

} // namespace tivelmar::recordwriter
