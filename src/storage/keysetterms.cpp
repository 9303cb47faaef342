/*
 * Builds the WHERE terms that pin a row's leading order columns, adding one bound value per
 * placeholder.
 */
#include "storage/keysetterms.h"

namespace tivelmar::storage::keyset {

QString equalPrefix(const QStringList &quotedOrder, const Row &row, int upTo, QVariantList &values)
{
    QStringList terms;
    for (int i = 0; i < upTo; ++i) {
        const QVariant value = row.orderValues.value(i);
        // In SQL "= NULL" is never true, so a blank needs IS NULL and binds nothing.
        if (value.isNull()) {
            terms.append(quotedOrder.at(i) + QStringLiteral(" IS NULL"));
        } else {
            terms.append(quotedOrder.at(i) + QStringLiteral(" = ?"));
            values.append(value);
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

} // namespace tivelmar::storage::keyset
