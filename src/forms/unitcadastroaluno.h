#pragma once

#include "forms/trecordform.h"

namespace tivelmar {

class StartDateDefault;

/// The student window: one student (with the guardian) at a time, in four groups of bound boxes.
class TFormCadastroAluno : public TRecordForm {
    Q_OBJECT
public:
    explicit TFormCadastroAluno(QWidget *parent = nullptr);

public slots:
    /// A new record's default start date is the date of the day the window opens.
    void FormShow(QObject *sender);

protected:
    void loaded() override;

private:
    StartDateDefault *m_startDate = nullptr; // owned by the window
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormCadastroAluno *FormCadastroAluno;

} // namespace tivelmar
