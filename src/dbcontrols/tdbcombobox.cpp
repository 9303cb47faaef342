#include "dbcontrols/tdbcombobox.h"

#include "dbcontrols/compactcombostyle.h"
#include "toolkit/comboaccessible.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace tivelmar {

TDBComboBox::TDBComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_style(std::make_unique<CompactComboStyle>())
    , m_bound(*this, {[this] { return textToStore(); },
                      [this](const QString &value) {
                          m_completed.clear();
                          setEditText(value);
                      },
                      [this] { lineEdit()->selectAll(); }})
{
    // Boxes as narrow as a two-letter state need the room the usual drop-down button takes.
    setStyle(m_style.get());
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
    // The combo box has the focus and hands its keys to its text part.
    m_bound.watchText(*this, *lineEdit());
    connect(this, &QComboBox::activated, this, &TDBComboBox::pick);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        announceComboValue(this, std::exchange(m_announced, text), text);
    });
    // The text is stored as shown: leaving the box or Enter must not swap a typed "junho" for
    // the item "Junho", which the platform's combo box does when a text matches an item.
    disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
    disconnect(lineEdit(), SIGNAL(returnPressed()), this, nullptr);
}

TDBComboBox::~TDBComboBox()
{
    setStyle(nullptr); // the platform's combo box still draws while it is taken down
}

QStringList TDBComboBox::items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list.append(itemText(i));
    return list;
}

void TDBComboBox::setItems(const QStringList &items)
{
    const QString shown = currentText();
    clear();
    addItems(items);
    setEditText(shown);
}

void TDBComboBox::loaded()
{
    m_bound.bind();
}

void TDBComboBox::commitPending()
{
    m_bound.commitPending();
}

void TDBComboBox::pick(int index)
{
    // A pick from the list asks for edit state first; entering edit state shows the field again,
    // so the picked text is put back afterwards.
    const QString picked = itemText(index);
    if (!m_bound.beginChange())
        return;
    setEditText(picked);
    m_bound.textChanged();
}

int TDBComboBox::shownItem() const
{
    const int exact = findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return exact >= 0 ? exact : findText(currentText(), Qt::MatchFixedString);
}

void TDBComboBox::showPopup()
{
    // The platform's list opens on the item picked last, which a record's text or a typed one has
    // not moved, so that Enter would put another text in: it opens on the shown text's item, else
    // on the first, as the lookup boxes' lists do.
    QComboBox::showPopup();
    const int row = std::max(0, shownItem());
    if (row < count()) {
        view()->setCurrentIndex(model()->index(row, modelColumn(), rootModelIndex()));
        view()->scrollTo(view()->currentIndex());
    }
}

void TDBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (m_bound.keyPress(*event))
        return;
    // Up and Down on the closed box step through the list, which changes the text.
    const bool steps = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                       event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (steps && !(event->modifiers() & Qt::AltModifier)) {
        if (!m_bound.beginChange())
            return;
        // A step goes from the item shown, not from the one picked last.
        if (const int row = shownItem(); row >= 0 && row != currentIndex()) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(row);
        }
    }
    QComboBox::keyPressEvent(event);
    noteCompletion();
}

void TDBComboBox::noteCompletion()
{
    // The completion shows the typed letters as typed and selects the rest of the item after them.
    const QLineEdit *edit = lineEdit();
    const QString text = edit->text();
    if (edit->hasSelectedText() && edit->selectionStart() + edit->selectedText().size() == text.size()) {
        const int found = findText(text, Qt::MatchFixedString);
        if (found >= 0) {
            m_completed = itemText(found);
            return;
        }
    }
    if (text.compare(m_completed, Qt::CaseInsensitive) != 0)
        m_completed.clear();
}

QString TDBComboBox::textToStore() const
{
    // A text chosen by completion is the item itself ("mar" completed to "março" stores "Março");
    // any other text is stored as typed.
    const QString text = currentText();
    return !m_completed.isEmpty() && text.compare(m_completed, Qt::CaseInsensitive) == 0 ? m_completed : text;
}

void TDBComboBox::focusInEvent(QFocusEvent *event)
{
    m_bound.focusIn(event->reason());
    QComboBox::focusInEvent(event);
}

void TDBComboBox::showEvent(QShowEvent *event)
{
    // The text part is read on its own as well: it bears the box's name (its label's text).
    lineEdit()->setAccessibleName(accessibleName());
    QComboBox::showEvent(event);
}

void TDBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    m_bound.focusOut(event->reason());
}

bool TDBComboBox::focusNextPrevChild(bool next)
{
    if (!m_bound.mayLeave())
        return true;
    return QComboBox::focusNextPrevChild(next);
}

} // namespace tivelmar
