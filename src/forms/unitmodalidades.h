#pragma once

#include "toolkit/tform.h"

namespace tivelmar {

/// The modalities window: made at start and never shown; it holds only a bar of buttons without actions.
class TFormModalidades : public TForm {
    Q_OBJECT
public:
    explicit TFormModalidades(QWidget *parent = nullptr);
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormModalidades *FormModalidades;

} // namespace tivelmar
