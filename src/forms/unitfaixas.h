#pragma once

#include "forms/trecordform.h"

namespace tivelmar {

/// The belts window: the academy's belts in order, each with the months and classes a student
/// spends in the belt before it to be ready for this one, and its colour.
class TFormFaixas : public TRecordForm {
    Q_OBJECT
public:
    explicit TFormFaixas(QWidget *parent = nullptr);
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormFaixas *FormFaixas;

} // namespace tivelmar
