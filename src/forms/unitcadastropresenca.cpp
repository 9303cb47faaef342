#include "forms/unitcadastropresenca.h"

#include "data/tfield.h"
#include "forms/recordkeys.h"

#include <QDate>

namespace tivelmar {

TFormPresenca *FormPresenca = nullptr;

TFormPresenca::TFormPresenca(QWidget *parent)
    : TForm(parent)
    , m_bar(*this,
            {QStringLiteral("TablePresenca"), QStringLiteral("DBLookupComboBoxAluno"), false, false, {}, {}})
{
    new RecordKeys(*this, m_bar);
}

void TFormPresenca::loaded()
{
    TForm::loaded();
    m_bar.bind();
    keepBarVisible(component<QWidget>(QStringLiteral("Panel2")));
    // Each new entry keeps the day it was entered, for counting classes since a promotion.
    connect(m_bar.table(), &TTable::beforePost, this, [table = m_bar.table()] {
        if (table->state() == TTable::State::Insert)
            table->fieldByName(QStringLiteral("DataRegistro"))->setValue(QDate::currentDate());
    });
    // Made once the window has its font, so that its text box is laid out in that font alone.
    m_find = new FindBox(*this, {QStringLiteral("TablePresenca"), QStringLiteral("NomeAluno"), QString()});
    m_find->bind();
}

void TFormPresenca::BitBtnNovoClick(QObject *)
{
    m_bar.insert();
}

void TFormPresenca::BitBtnAlterarClick(QObject *)
{
    m_bar.edit();
}

void TFormPresenca::BitBtnExcluirClick(QObject *)
{
    m_bar.remove();
}

void TFormPresenca::BitBtnSalvarClick(QObject *)
{
    m_bar.save();
}

void TFormPresenca::BitBtnSairClick(QObject *)
{
    m_bar.close();
}

} // namespace tivelmar
