#pragma once

#include "forms/recordbar.h"
#include "toolkit/tform.h"

namespace tivelmar {

/// The attendance window: one attendance entry at a time, chosen from the student and instructor
/// lists. Its bar has no stepping buttons, deletes without a question and saves without a
/// message; closing it neither saves nor cancels.
class TFormPresenca : public TForm {
    Q_OBJECT
public:
    explicit TFormPresenca(QWidget *parent = nullptr);

public slots:
    void BitBtnNovoClick(QObject *sender);
    void BitBtnAlterarClick(QObject *sender);
    void BitBtnExcluirClick(QObject *sender);
    void BitBtnSalvarClick(QObject *sender);
    void BitBtnSairClick(QObject *sender);

protected:
    void loaded() override;

private:
    RecordBar m_bar;
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormPresenca *FormPresenca;

} // namespace tivelmar
