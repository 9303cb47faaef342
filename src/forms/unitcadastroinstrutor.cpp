#include "forms/unitcadastroinstrutor.h"

namespace tivelmar {

TFormCadastroInstrutor *FormCadastroInstrutor = nullptr;

TFormCadastroInstrutor::TFormCadastroInstrutor(QWidget *parent)
    : TRecordForm(QStringLiteral("TableInstrutor"), QStringLiteral("DBEditCodigoInstrutor"), parent)
{}

} // namespace tivelmar
