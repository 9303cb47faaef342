#include "forms/recordbar.h"

#include "data/tfield.h"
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
    // No is the default: an Enter meant for something else never deletes.
    const QVariant asked = m_table->bookmark();
    if (m_settings.askBeforeDelete && !confirm(deleteQuestionForRecord(), Answer::No))
        return;
    // Another desk deleted the record named while the question was open, and the window moved on
    // to its neighbour (its foot says so): the Yes was not given for that one.
    if (m_table->bookmark() != asked)
        return;
    m_table->deleteRecord();
}

QString RecordBar::deleteQuestionForRecord() const
{
    const auto shown = [this](const QString &field) {
        const TField *found = field.isEmpty() ? nullptr : m_table->findField(field);
        return found ? found->displayText() : QString();
    };
    const QString code = shown(m_settings.codeField);
    const QString name = shown(m_settings.nameField);
    if (code.isEmpty() && name.isEmpty())
        return deleteQuestion;
    return deleteQuestion + u'\n' + QStringLiteral("Código %1: %2").arg(code, name);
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
