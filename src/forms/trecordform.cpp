#include "forms/trecordform.h"

#include "forms/recordkeys.h"

namespace tivelmar {

TRecordForm::TRecordForm(const QString &table, const QString &firstControl, const FindBox::Settings &find,
                         QWidget *parent)
    : TForm(parent)
    , m_bar(*this, {table, firstControl, true, true, find.numberField, find.textField})
    , m_findSettings(find)
{
    auto *keys = new RecordKeys(*this, m_bar);
    keys->add(QKeySequence(Qt::CTRL | Qt::Key_PageUp), &RecordBar::prior);
    keys->add(QKeySequence(Qt::CTRL | Qt::Key_PageDown), &RecordBar::next);
    keys->add(QKeySequence(Qt::CTRL | Qt::Key_Home), &RecordBar::first);
    keys->add(QKeySequence(Qt::CTRL | Qt::Key_End), &RecordBar::last);
}

void TRecordForm::loaded()
{
    TForm::loaded();
    m_bar.bind();
    keepBarVisible(component<QWidget>(QStringLiteral("Panel1")));
    // Made once the window has its font, so that its text box is laid out in that font alone.
    m_find = new FindBox(*this, m_findSettings);
    m_find->bind();
    // What another desk did to the record shown is said at the window's foot.
    m_notice = new NoticeLine(clientArea());
    if (TTable *table = recordTable())
        connect(table, &TTable::notice, m_notice, &NoticeLine::say);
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
