/*
 * Sets up the student record form by giving TRecordForm its table, first control and find fields,
 * then attaches a StartDateDefault to the start date box after the base has loaded.
 */
#include "forms/unitcadastroaluno.h"

#include "data/ttable.h"
#include "dbcontrols/tdbedit.h"
#include "forms/startdatedefault.h"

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
    auto *table = component<TTable>(QStringLiteral("TableAlunos"));
    m_startDate = new StartDateDefault(*table, *component<TDBEdit>(QStringLiteral("DBEditDatainicioAluno")),
                                       *table->fieldByName(QStringLiteral("DataInicioAluno")), this);
}

void TFormCadastroAluno::FormShow(QObject *)
{
    // Needs loaded() to have run, since m_startDate is null until then.
    m_startDate->refresh();
}

} // namespace tivelmar
