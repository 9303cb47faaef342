#include "forms/trecordform.h"

namespace tivelmar {

TRecordForm::TRecordForm(const QString &table, const QString &firstControl, QWidget *parent)
    : TForm(parent)
    , m_bar(*this, {table, firstControl, true, true})
{}

void TRecordForm::loaded()
{
    TForm::loaded();
    m_bar.bind();
}

void TRecordForm::BitBtn1Click(QObject *)
{
    m_bar.prior();
}

void TRecordForm::BitBtn2Click(QObject *)
{
    m_bar.close();
}

void TRecordForm::BitBtn3Click(QObject *)
{
    m_bar.next();
}

void TRecordForm::BitBtn4Click(QObject *)
{
    m_bar.insert();
}

void TRecordForm::BitBtn5Click(QObject *)
{
    m_bar.edit();
}

void TRecordForm::BitBtn6Click(QObject *)
{
    m_bar.remove();
}

void TRecordForm::BitBtnSalvarClick(QObject *)
{
    m_bar.save();
}

} // namespace tivelmar
