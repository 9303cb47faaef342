#include "forms/unitcadastroaluno.h"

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
    // "dd/mm/yyyy" with the locale's date separator.
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const auto separator =
        std::find_if(format.cbegin(), format.cend(), [](QChar c) { return !c.isLetter(); });
    const QString dateSeparator = separator == format.cend() ? QStringLiteral("/") : QString(*separator);
    m_startDate->setPendingText(
        QDate::currentDate().toString(QStringLiteral("dd'%1'MM'%1'yyyy").arg(dateSeparator)));
}

} // namespace tivelmar
