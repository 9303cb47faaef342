#include "forms/startdatedefault.h"

#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/tdbedit.h"
#include "storage/fieldkind.h"

#include "dbcontrols/fielddatalink.h"

#include <QDate>
#include <QFocusEvent>
#include <QLocale>

namespace tivelmar {

StartDateDefault::StartDateDefault(TTable &table, TDBEdit &box, TField &field, QObject *parent)
    : QObject(parent)
    , m_table(&table)
    , m_box(&box)
    , m_field(&field)
{
    // Told before the controls show the new record, so that the box shows it with the default.
    connect(&table, &TTable::stateChanged, this, [this] {
        if (m_table->state() == TTable::State::Insert)
            m_entered = false;
    });
    connect(&table, &TTable::beforePost, this, [this] {
        if (applies() && m_field->isNull())
            m_field->setValue(QDate::currentDate());
    });
    // Once the person is in the box, what it holds (also nothing) is the record's date.
    box.installEventFilter(this);
    box.setBlankText(
        [this] { return applies() ? fieldtext::formatDate(QDate::currentDate(), QLocale()) : QString(); });
}

StartDateDefault::~StartDateDefault()
{
    // The box may show its field again after this (the window's teardown closes the table).
    if (m_box)
        m_box->setBlankText({});
}

bool StartDateDefault::eventFilter(QObject *watched, QEvent *event)
{
    // Before the box handles it: entering shows the record's own date, blank for a new record.
    if (watched == m_box && event->type() == QEvent::FocusIn &&
        FieldDataLink::isFocusMoveWithinWindow(static_cast<QFocusEvent *>(event)->reason()))
        m_entered = true;
    return QObject::eventFilter(watched, event);
}

bool StartDateDefault::applies() const
{
    return m_table && m_field && m_table->state() == TTable::State::Insert && !m_entered;
}

void StartDateDefault::refresh()
{
    if (m_box)
        m_box->showFieldUnlessModified();
}

} // namespace tivelmar
