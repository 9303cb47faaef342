#include "forms/unitcadastroaluno.h"

#include "data/fieldkind.h"
#include "dbcontrols/tdbedit.h"

#include <QDate>
#include <QLocale>

namespace tivelmar {

TFormCadastroAluno *FormCadastroAluno = nullptr;

TFormCadastroAluno::TFormCadastroAluno(QWidget *parent)
    : TRecordForm(QStringLiteral("TableAlunos"), QStringLiteral("DBEditCodigoAluno"),
                  {QStringLiteral("TableAlunos"), QStringLiteral("NomeAluno"), QStringLiteral("CodigoAluno")},
                  parent)
{}

void TFormCadastroAluno::loaded()
{
    TRecordForm::loaded();
    m_startDate = component<TDBEdit>(QStringLiteral("DBEditDatainicioAluno"));
}

void TFormCadastroAluno::FormShow(QObject *)
{
    // Written in the one pattern the date field reads back, whatever the locale.
    m_startDate->setPendingText(fieldtext::formatDate(QDate::currentDate(), QLocale()));
}

} // namespace tivelmar
