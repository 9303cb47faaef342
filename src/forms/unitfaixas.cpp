/*
 * Ties the shared record form to the belts table and, once that table is bound, keeps a
 * BeltRenames on it for the window's lifetime.
 */
#include "forms/unitfaixas.h"

namespace tivelmar {

TFormFaixas *FormFaixas = nullptr;

TFormFaixas::TFormFaixas(QWidget *parent)
    : TRecordForm(QStringLiteral("TableFaixas"), QStringLiteral("DBEditOrdem"),
                  {QStringLiteral("TableFaixas"), QStringLiteral("Faixa"), QStringLiteral("Ordem")}, parent)
{}

TFormFaixas::~TFormFaixas() = default;

void TFormFaixas::loaded()
{
    TRecordForm::loaded();
    m_renames = std::make_unique<BeltRenames>(*recordTable());
}

} // namespace tivelmar
