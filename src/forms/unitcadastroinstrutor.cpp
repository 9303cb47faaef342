/*
 * Ties the shared record form to the instructor table by passing it names; loading, buttons,
 * shortcuts and find box come from TRecordForm.
 */
#include "forms/unitcadastroinstrutor.h"

namespace tivelmar {

TFormCadastroInstrutor *FormCadastroInstrutor = nullptr;

TFormCadastroInstrutor::TFormCadastroInstrutor(QWidget *parent)
    : TRecordForm(QStringLiteral("TableInstrutor"), QStringLiteral("DBEditCodigoInstrutor"),
                  {QStringLiteral("TableInstrutor"), QStringLiteral("NomeInstrutor"),
                   QStringLiteral("CodigoInstrutor")},
                  parent)
{}

} // namespace tivelmar
