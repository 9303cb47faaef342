#include "forms/unitcadastropresenca.h"

#include "forms/recordkeys.h"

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
