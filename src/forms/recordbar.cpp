#include "forms/recordbar.h"

#include "data/ttable.h"
#include "toolkit/messageboxes.h"
#include "toolkit/tform.h"

namespace tivelmar {

const QString RecordBar::deleteQuestion = QStringLiteral("Você deseja excluir o registro   ? ");
const QString RecordBar::savedMessage = QStringLiteral(" Registro Salvo com sucesso");

RecordBar::RecordBar(TForm &window, Settings settings)
    : m_window(window)
    , m_settings(std::move(settings))
{}

void RecordBar::bind()
{
    m_table = m_window.component<TTable>(m_settings.table);
    m_firstControl = m_window.component<QWidget>(m_settings.firstControl);
}

void RecordBar::focusFirstControl()
{
    m_window.focusControl(m_firstControl);
}

void RecordBar::prior()
{
    focusFirstControl();
    m_table->prior();
}

void RecordBar::next()
{
    focusFirstControl();
    m_table->next();
}

void RecordBar::first()
{
    focusFirstControl();
    m_table->first();
}

void RecordBar::last()
{
    focusFirstControl();
    m_table->last();
}

void RecordBar::insert()
{
    focusFirstControl();
    m_table->insert();
}

void RecordBar::edit()
{
    focusFirstControl();
    m_table->edit();
}

void RecordBar::remove()
{
    focusFirstControl();
    if (m_settings.askBeforeDelete && !confirm(deleteQuestion))
        return;
    m_table->deleteRecord();
}

void RecordBar::save()
{
    focusFirstControl();
    m_table->post();
    if (m_settings.confirmSave)
        showMessage(savedMessage);
}

void RecordBar::close()
{
    m_window.close();
}

} // namespace tivelmar
