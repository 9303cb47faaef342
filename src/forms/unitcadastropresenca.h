#pragma once

#include "forms/findbox.h"
#include "forms/recordbar.h"
#include "toolkit/tform.h"

namespace tivelmar {

/// The attendance window: one attendance entry at a time, chosen from the student and instructor
/// lists. Its bar has no stepping buttons, deletes without a question and saves without a
/// message; closing it neither saves nor cancels. Ctrl+S saves and Ctrl+N starts a new entry as
/// the bar does; Ctrl+F opens the find box (by student name).
class TFormPresenca : public TForm {
    Q_OBJECT
public:
    explicit TFormPresenca(QWidget *parent = nullptr);

    FindBox *findBox() const { return m_find; }
    TTable *recordTable() const { return m_bar.table(); }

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
    FindBox *m_find = nullptr; // owned by its strip in the window; made when the definition is loaded
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormPresenca *FormPresenca;

} // namespace tivelmar
