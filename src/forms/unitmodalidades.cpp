/*
 * Defines the modalities window's global pointer and its plain constructor.
 */
#include "forms/unitmodalidades.h"

namespace tivelmar {

TFormModalidades *FormModalidades = nullptr;

TFormModalidades::TFormModalidades(QWidget *parent)
    : TForm(parent)
{}

} // namespace tivelmar
