#pragma once

#include "data/beltrenames.h"
#include "forms/trecordform.h"

#include <memory>

namespace tivelmar {

/// The belts window: the academy's belts in order, each with the months and classes a student
/// spends in the belt before it to be ready for this one, and its colour. A belt renamed here is
/// renamed for its students and in their promotions too (BeltRenames).
class TFormFaixas : public TRecordForm {
    Q_OBJECT
public:
    explicit TFormFaixas(QWidget *parent = nullptr);
    ~TFormFaixas() override;

protected:
    void loaded() override;

private:
    std::unique_ptr<BeltRenames> m_renames;
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormFaixas *FormFaixas;

} // namespace tivelmar
