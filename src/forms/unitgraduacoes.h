#pragma once

#include "data/promotionledger.h"
#include "forms/trecordform.h"

#include <memory>

namespace tivelmar {

class TDBComboBox;

/// The promotions window: one promotion at a time (the student, chosen by name and stored by
/// code; the belt, from the belts in their order; the day, today for a new one; the instructor;
/// a note). Saving or deleting keeps the student's belt with the newest promotion (PromotionLedger).
/// "Faixas" opens the belts window; the belt list follows what was changed there. Closing the
/// window has the student window read its current student again.
class TFormGraduacoes : public TRecordForm {
    Q_OBJECT
public:
    explicit TFormGraduacoes(QWidget *parent = nullptr);
    ~TFormGraduacoes() override;

    /// Reads the belts' list again, in their order.
    void refreshBelts();

public slots:
    void BitBtnFaixasClick(QObject *sender);

protected:
    void loaded() override;
    /// The student window, reached only once this one is closed, shows the belts saved here.
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<PromotionLedger> m_ledger;
    TDBComboBox *m_belts = nullptr;
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormGraduacoes *FormGraduacoes;

} // namespace tivelmar
