#pragma once

#include "forms/recordbar.h"
#include "toolkit/tform.h"

namespace tivelmar {

/// A registration window with the full record button bar ("Anterior", "Sair", "Avançar", "Novo",
/// "Alterar", "Excluir", "Salvar"): the handlers of its seven buttons, which ask before deleting
/// and confirm a save.
class TRecordForm : public TForm {
    Q_OBJECT
public:
    TRecordForm(const QString &table, const QString &firstControl, QWidget *parent = nullptr);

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
};

} // namespace tivelmar
