#include "forms/unitfaixas.h"

namespace tivelmar {

TFormFaixas *FormFaixas = nullptr;

TFormFaixas::TFormFaixas(QWidget *parent)
    : TRecordForm(QStringLiteral("TableFaixas"), QStringLiteral("DBEditOrdem"),
                  {QStringLiteral("TableFaixas"), QStringLiteral("Faixa"), QStringLiteral("Ordem")}, parent)
{}

} // namespace tivelmar
