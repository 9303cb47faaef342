/*
 * Connects one control to a named field of the table behind its data source. The field pointer is
 * kept with the table's field generation and looked up again when that number has changed. Notices
 * from the data source show the field anew, which drops pending input, while updateRecord() passes
 * a pending value to the field through the control's callback.
 */
#include "dbcontrols/fielddatalink.h"

#include "core/errors.h"
#include "data/tdatasource.h"
#include "data/tfield.h"
#include "data/ttable.h"

#include <QWidget>

namespace tivelmar {

FieldDataLink::FieldDataLink(QWidget &control, Callbacks callbacks)
    : m_control(control)
    , m_callbacks(std::move(callbacks))
{}

TTable *FieldDataLink::table() const
{
    return dataSource() ? dataSource()->dataSet() : nullptr;
}

void FieldDataLink::bindField()
{
    // Cleared first, so an inactive table or an empty name leaves the link without a field.
    m_field = nullptr;
    TTable *cursor = table();
    if (!cursor || !cursor->isActive() || m_fieldName.isEmpty())
        return;
    m_field = cursor->findField(m_fieldName);
    m_fieldsGeneration = cursor->fieldsGeneration();
    if (!m_field)
        fieldNotFound();
}

void FieldDataLink::checkField() const
{
    // Nothing can be checked without an open table and a field name, so those cases pass silently.
    const TTable *cursor = table();
    if (cursor && cursor->isActive() && !m_fieldName.isEmpty() && !cursor->findField(m_fieldName))
        fieldNotFound();
}

void FieldDataLink::fieldNotFound() const
{
    // Named with its window: the check after start-up reports it among every window's controls.
    const QString window = m_control.window() != &m_control ? m_control.window()->objectName() : QString();
    // A control "Name" in a window "Main" is reported as "Main.Name"; without a window name it is
    // just "Name".
    const QString control =
        window.isEmpty() ? m_control.objectName() : window + u'.' + m_control.objectName();
    databaseError(QStringLiteral("Field '%1' not found").arg(m_fieldName), control);
}

bool FieldDataLink::isEditing() const
{
    const TTable *cursor = table();
    return cursor && (cursor->state() == TTable::State::Edit || cursor->state() == TTable::State::Insert);
}

bool FieldDataLink::edit()
{
    if (!m_field)
        return false;
    if (!isEditing())
        dataSource()->edit();
    // The state is read again after the request, so the result tells whether the table really
    // edits.
    return isEditing();
}

void FieldDataLink::reset()
{
    m_modified = false;
    m_callbacks.showField();
}

void FieldDataLink::updateRecord()
{
    if (!m_modified || !m_field)
        return;
    m_callbacks.writeField();
    // Reached only if the write didn't throw; a refused value stays pending and can be tried
    // again.
    m_modified = false;
}

void FieldDataLink::lookUpField()
{
    const TTable *cursor = table();
    // Unlike bindField(), a name that isn't found is no error here: the link just has no field.
    m_fieldsGeneration = cursor ? cursor->fieldsGeneration() : 0;
    if (cursor && cursor->isActive() && !m_fieldName.isEmpty())
        m_field = cursor->findField(m_fieldName);
    else
        m_field = nullptr;
}

void FieldDataLink::followRemadeFields()
{
    const TTable *cursor = table();
    // A different generation means the stored pointer belongs to an earlier set of fields.
    if (cursor && cursor->fieldsGeneration() != m_fieldsGeneration)
        lookUpField();
}

void FieldDataLink::activeChanged()
{
    lookUpField();
    reset();
}

void FieldDataLink::recordChanged()
{
    followRemadeFields();
    reset();
}

void FieldDataLink::fieldChanged(TField *field)
{
    // Must come before the comparison, which would otherwise test against a pointer from the
    // earlier set.
    followRemadeFields();
    if (field == m_field)
        reset();
}

void FieldDataLink::updateData()
{
    updateRecord();
}

bool FieldDataLink::isFocusMoveWithinWindow(int reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

} // namespace tivelmar
