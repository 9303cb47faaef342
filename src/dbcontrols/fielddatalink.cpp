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
    m_field = nullptr;
    TTable *cursor = table();
    if (!cursor || !cursor->isActive() || m_fieldName.isEmpty())
        return;
    m_field = cursor->findField(m_fieldName);
    m_fieldsGeneration = cursor->fieldsGeneration();
    if (!m_field)
        databaseError(QStringLiteral("Field '%1' not found").arg(m_fieldName), m_control.objectName());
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
    m_modified = false;
}

void FieldDataLink::lookUpField()
{
    const TTable *cursor = table();
    m_fieldsGeneration = cursor ? cursor->fieldsGeneration() : 0;
    if (cursor && cursor->isActive() && !m_fieldName.isEmpty())
        m_field = cursor->findField(m_fieldName);
    else
        m_field = nullptr;
}

void FieldDataLink::followRemadeFields()
{
    const TTable *cursor = table();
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
    followRemadeFields();
    if (field == m_field)
        reset();
}

void FieldDataLink::updateData()
{
    updateRecord();
}

} // namespace tivelmar
