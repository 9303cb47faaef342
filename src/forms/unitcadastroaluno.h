#pragma once

#include "forms/trecordform.h"

namespace tivelmar {

class TDBEdit;

/// The student window: one student (with the guardian) at a time, in four groups of bound boxes.
class TFormCadastroAluno : public TRecordForm {
    Q_OBJECT
public:
    explicit TFormCadastroAluno(QWidget *parent = nullptr);

public slots:
    /// Shows today's date in the start-date box as a value not yet written.
    void FormShow(QObject *sender);

protected:
    void loaded() override;

private:
    TDBEdit *m_startDate = nullptr;
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormCadastroAluno *FormCadastroAluno;

} // namespace tivelmar
