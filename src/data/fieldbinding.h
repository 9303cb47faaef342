#pragma once

#include "data/tfield.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace tivelmar {

class TTable;
namespace storage {
class Table;
}

/// The fields a cursor presents and the table column each stands on. Binding checks the declared
/// fields against the table (missing field, kind mismatch, shorter text) or, without a declared
/// list, makes one field per column; release() puts the declared sizes back and deletes the fields
/// it made. Every bind gives a new generation, so that holders of fields can tell they were remade.
class FieldBinding {
public:
    /// Throws "<cursor>: Field '%s' not found" or the type-mismatch message; nothing stays bound.
    void bind(TTable &cursor, const storage::Table &table);
    void release();

    const QList<TField *> &fields() const { return m_fields; }
    const QStringList &columns() const { return m_columns; }
    /// The position of a field in fields(), or -1 (each bound field knows its own place).
    int indexOf(const TField *field) const
    {
        const int index = field ? field->m_boundIndex : -1;
        return index >= 0 && index < m_fields.size() && m_fields.at(index) == field ? index : -1;
    }
    /// The columns once each, in first-field order.
    QStringList distinctColumns() const;
    quint64 generation() const { return m_generation; }

private:
    QList<TField *> m_fields;
    QList<QPointer<TField>> m_made;
    QHash<TField *, int> m_declaredSizes;
    QStringList m_columns;
    quint64 m_generation = 0;
};

} // namespace tivelmar
