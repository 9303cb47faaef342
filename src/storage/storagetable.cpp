/*
 * Supplies the defaults an engine inherits from Table: scan() pages through reader() and shows
 * each row as stored values, and updateAlongside() hands the write to the other table's update().
 */
#include "storage/storagetable.h"

#include "core/errors.h"
#include "storage/rowpages.h"

#include <vector>

namespace tivelmar::storage {

StoredValue storedValueOf(const QVariant &value, QByteArray &holder)
{
    StoredValue seen;
    if (value.isNull())
        return seen;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        seen.type = StoredValue::Type::Integer;
        seen.integer = value.toLongLong();
        return seen;
    case QMetaType::Double:
    case QMetaType::Float:
        seen.type = StoredValue::Type::Real;
        seen.real = value.toDouble();
        return seen;
    case QMetaType::QByteArray:
        seen.type = StoredValue::Type::Blob;
        holder = value.toByteArray();
        break;
    default:
        // Types not listed above, dates among them, are shown as the text QVariant gives them.
        seen.type = StoredValue::Type::Text;
        holder = value.toString().toUtf8();
        break;
    }
    // The view points into holder, which must therefore be filled first and outlive seen.
    seen.bytes = holder;
    return seen;
}

void Table::scan(const QStringList &columns, const StoredRowVisitor &visit)
{
    constexpr int pageSize = 1000;
    const std::unique_ptr<RowReader> rows = reader({columns, {}, {}, {}});
    // One holder per column, since a visit shows all columns at once; a shared one would
    // invalidate the bytes of earlier columns.
    std::vector<QByteArray> holders(columns.size());
    std::vector<StoredValue> values(columns.size());
    eachRow(
        *rows,
        [&](const Row &row) {
            for (qsizetype i = 0; i < columns.size(); ++i)
                values[i] = storedValueOf(row.values.value(i), holders[i]);
            visit(row.key, values);
        },
        pageSize);
}

WriteOutcome Table::updateAlongside(const std::shared_ptr<Table> &other, qint64 key,
                                    const QStringList &columns, const QVariantList &values,
                                    const QStringList &expectedColumns, const QVariantList &expectedValues)
{
    // Checked before anything is written: without a shared transaction, the other table's write
    // could be kept while this one's is rolled back.
    if (!other->sharesTransactionsWith(*this))
        throw EDBEngineError(QStringLiteral("Cannot write %1 in one transaction with %2")
                                 .arg(other->described(), described()));
    return other->update(key, columns, values, expectedColumns, expectedValues);
}

} // namespace tivelmar::storage
