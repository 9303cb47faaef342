/*
 * Ties a cursor's field objects to the columns of an open table and undoes that again. A bind
 * starts from a clean slate, gathers matching fields and columns in parallel lists, and links the
 * fields to the cursor once every one has been accepted. Releasing walks the same lists backwards
 * in effect: links off, declared sizes back, made fields deleted.
 */
#include "data/fieldbinding.h"

#include "data/tfield.h"
#include "data/ttable.h"
#include "storage/codedigits.h"
#include "storage/storagetable.h"

#include <limits>

namespace tivelmar {

void FieldBinding::bind(TTable &cursor, const storage::Table &table)
{
    // Must come before the children are scanned: fields made by the previous bind are children of
    // the cursor too and would otherwise be taken for declared ones.
    release();
    ++m_generation;
    QList<TField *> declared;
    for (QObject *child : cursor.children())
        if (auto *field = qobject_cast<TField *>(child))
            declared.append(field);
    try {
        if (declared.isEmpty()) {
            for (const FileColumn &column : table.columns()) {
                TField *field = nullptr;
                switch (filecolumns::naturalFieldKind(column.kind)) {
                case FieldKind::Number:
                    field = new TFloatField(&cursor); // owned by the cursor, deleted at release
                    break;
                case FieldKind::Date:
                    field = new TDateField(&cursor);
                    break;
                case FieldKind::Text:
                    field = new TStringField(&cursor);
                    // Text columns of other kinds get the largest int as size, so that cutting to
                    // size leaves their text whole in practice.
                    field->setSize(column.kind == FileKind::String ? column.size
                                                                   : std::numeric_limits<int>::max());
                    break;
                }
                field->setFieldName(column.name);
                // The hyphens go from the object name alone: cursor "Cli" and column "Cod-Cid"
                // give "CliCodCid", while the field name stays "Cod-Cid".
                field->setObjectName(cursor.objectName() + QString(column.name).remove(u'-'));
                m_made.append(field);
                m_fields.append(field);
                m_columns.append(column.name);
            }
        } else {
            for (TField *field : std::as_const(declared)) {
                const FileColumn *column = table.column(field->fieldName());
                if (!column)
                    cursor.raise(QStringLiteral("Field '%1' not found").arg(field->fieldName()));
                if (!filecolumns::binds(field->kind(), column->kind))
                    cursor.raise(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                                     .arg(field->fieldName(), filecolumns::kindName(field->kind()),
                                          filecolumns::kindName(*column)));
                if (field->kind() == FieldKind::Text) {
                    // Noted before any shrinking, since release() restores from here: a field
                    // declared with 40 over a column of 25 works with 25 and gets its 40 back.
                    m_declaredSizes.insert(field, field->size());
                    if (column->size > 0 && column->size < field->size())
                        field->setSize(column->size);
                }
                m_fields.append(field);
                // The column's own spelling is kept, which may differ from the one the field was
                // declared with.
                m_columns.append(column->name);
            }
        }
    } catch (...) {
        // Sizes may already be changed and fields made when a later field is refused; release()
        // takes both back before the error goes on.
        release();
        throw;
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        m_fields.at(i)->m_cursor = &cursor;
        // The index equals the place in m_fields, which indexOf() checks against the list.
        m_fields.at(i)->m_boundIndex = i;
        m_fields.at(i)->setDigits(codedigits::forField(cursor.tableName(), m_fields.at(i)->fieldName()));
        m_fields.at(i)->setPunctuatedCode(
            codedigits::isPunctuatedCode(cursor.tableName(), m_fields.at(i)->fieldName()));
    }
}

void FieldBinding::release()
{
    for (TField *field : std::as_const(m_fields)) {
        field->m_cursor = nullptr;
        field->m_boundIndex = -1;
    }
    for (auto it = m_declaredSizes.cbegin(); it != m_declaredSizes.cend(); ++it)
        it.key()->setSize(it.value());
    m_declaredSizes.clear();
    // Comes last because the loops above still write to these fields.
    for (const QPointer<TField> &field : std::as_const(m_made))
        delete field.data();
    m_made.clear();
    m_fields.clear();
    m_columns.clear();
}

QStringList FieldBinding::distinctColumns() const
{
    QStringList distinct;
    // With fields on columns A, B, A the result is A, B.
    for (const QString &column : m_columns)
        if (!distinct.contains(column))
            distinct.append(column);
    return distinct;
}

} // namespace tivelmar
