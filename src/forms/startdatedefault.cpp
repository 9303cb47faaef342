#include "forms/startdatedefault.h"

#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/tdbedit.h"
#include "storage/fieldkind.h"

#include <QDate>
#include <QKeyEvent>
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
            m_typed = false;
    });
    connect(&table, &TTable::beforePost, this, [this] {
        if (applies() && m_field->isNull())
            m_field->setValue(QDate::currentDate());
    });
    // Once the person types in the box, what it holds (also nothing) is the record's date.
    connect(&box, &QLineEdit::textEdited, this, [this] { m_typed = true; });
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
    // Before the box takes the key: the default shown is not the person's text to add to.
    if (watched == m_box && event->type() == QEvent::KeyPress && applies() && m_field->isNull() &&
        !m_box->isModified()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool erases = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        const bool writes = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (erases || writes) {
            m_box->clear();
            m_typed = true;
            if (erases)
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool StartDateDefault::applies() const
{
    return m_table && m_field && m_table->state() == TTable::State::Insert && !m_typed;
}

void StartDateDefault::refresh()
{
    if (m_box)
        m_box->showFieldUnlessModified();
}

} // namespace tivelmar
