#pragma once

#include "forms/findbox.h"
#include "forms/noticeline.h"
#include "forms/recordbar.h"
#include "toolkit/tform.h"

namespace tivelmar {

/// A registration window with the full record button bar ("Anterior", "Sair", "Avançar", "Novo",
/// "Alterar", "Excluir", "Salvar"): the handlers of its seven buttons, which ask before deleting
/// and confirm a save. Ctrl+PgUp, Ctrl+PgDn, Ctrl+Home and Ctrl+End step to the previous, next,
/// first and last record as the bar's buttons do, Ctrl+S and Ctrl+N save and start a new record
/// (RecordKeys); Ctrl+F opens the find box.
class TRecordForm : public TForm {
    Q_OBJECT
public:
    /// find: the table's name and code fields for the find box.
    TRecordForm(const QString &table, const QString &firstControl, const FindBox::Settings &find,
                QWidget *parent = nullptr);

    /// The find box, made when the window's definition has been loaded.
    FindBox *findBox() const { return m_find; }
    TTable *recordTable() const { return m_bar.table(); }

public slots:
    void BitBtn1Click(QObject *sender);
    void BitBtn2Click(QObject *sender);
    void BitBtn3Click(QObject *sender);
    void BitBtn4Click(QObject *sender);
    void BitBtn5Click(QObject *sender);
    void BitBtn6Click(QObject *sender);
    void BitBtnSalvarClick(QObject *sender);

protected:
    void loaded() override;

private:
    RecordBar m_bar;
    FindBox::Settings m_findSettings;
    FindBox *m_find = nullptr;      // owned by its strip in the window
    NoticeLine *m_notice = nullptr; // owned by the client area
};

} // namespace tivelmar
