#include "forms/trecordform.h"

#include "toolkit/tapplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace tivelmar {

TRecordForm::TRecordForm(const QString &table, const QString &firstControl, const FindBox::Settings &find,
                         QWidget *parent)
    : TForm(parent)
    , m_bar(*this, {table, firstControl, true, true})
    , m_findSettings(find)
{
    addRecordKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), &RecordBar::prior);
    addRecordKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), &RecordBar::next);
    addRecordKey(QKeySequence(Qt::CTRL | Qt::Key_Home), &RecordBar::first);
    addRecordKey(QKeySequence(Qt::CTRL | Qt::Key_End), &RecordBar::last);
    // An edit box claims Ctrl+Home and Ctrl+End for its caret; in this window they step records.
    qApp->installEventFilter(this);
}

bool TRecordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this &&
        m_recordKeys.contains(static_cast<QKeyEvent *>(event)->keyCombination()))
        return true; // not claimed: the window's shortcut takes the key
    return TForm::eventFilter(watched, event);
}

void TRecordForm::addRecordKey(const QKeySequence &keys, void (RecordBar::*action)())
{
    m_recordKeys.append(keys[0]);
    auto *shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this,
            [this, action] { TApplication::guard([this, action] { (m_bar.*action)(); }); });
}

void TRecordForm::loaded()
{
    TForm::loaded();
    m_bar.bind();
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
