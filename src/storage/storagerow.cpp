/*
 * Copies a row's values from its RowSource into a plain list, for append(), comparison and
 * conversion.
 */
#include "storage/storagerow.h"

namespace tivelmar::storage {

void RowValues::takeFromSource()
{
    // Must precede the reset: toList() still reads m_source and m_count.
    m_values = toList();
    m_source.reset();
    m_count = 0;
}

QVariantList RowValues::toList() const
{
    if (!m_source)
        return m_values;
    QVariantList values;
    values.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        values.append(m_source->value(m_row, i));
    return values;
}

} // namespace tivelmar::storage
