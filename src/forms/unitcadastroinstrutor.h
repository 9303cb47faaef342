#pragma once

#include "forms/trecordform.h"

namespace tivelmar {

/// The instructor window: one instructor at a time.
class TFormCadastroInstrutor : public TRecordForm {
    Q_OBJECT
public:
    explicit TFormCadastroInstrutor(QWidget *parent = nullptr);
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormCadastroInstrutor *FormCadastroInstrutor;

} // namespace tivelmar
