/*
 * Choosing a row by arrow key, typed prefix or the list ends in accept(), which writes the row's
 * text or key to the field, or keeps the text in the box when there is no data source. Showing
 * runs the other way: lookUp() finds the row for the current value through m_reader, and
 * setShown() keeps its text in m_shown for painting. A hidden box postpones the look-up until
 * showEvent() or shownText() needs it. loaded() has to come first, since it creates the reader and
 * the model that the pop-up list shows.
 */
#include "dbcontrols/tdblookupcombobox.h"

#include "core/errors.h"
#include "data/tdatasource.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/lookuplistmodel.h"
#include "dbcontrols/lookuppopup.h"
#include "toolkit/comboaccessible.h"
#include "toolkit/tapplication.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QStylePainter>

namespace tivelmar {

namespace {

bool isTyping(const QKeyEvent &event)
{
    // Shift and the keypad still count as typing, and so does a space; Enter and Tab carry control
    // characters, which are not printable.
    return !event.text().isEmpty() && event.text().at(0).isPrint() &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_link(*this, {[this] { lookUp(); }, [] {}})
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
}

TDBLookupComboBox::~TDBLookupComboBox()
{
    // Left to the QWidget base, this child would be deleted only after m_model, a member, is gone.
    delete m_popup; // before the model it shows
    m_popup = nullptr;
}

void TDBLookupComboBox::loaded()
{
    m_link.bindField();
    // Without a list table or a column no reader or model is made, and the box then shows nothing
    // and offers no rows.
    if (TTable *listTable = m_listSource ? m_listSource->dataSet() : nullptr;
        listTable && !listColumn().isEmpty()) {
        checkListField();
        m_reader = std::make_unique<ListReader>(*listTable, listColumn(), keyed() ? m_keyField : QString());
        m_model = std::make_unique<LookupListModel>(*m_reader);
    }
    lookUp();
}

void TDBLookupComboBox::validate()
{
    m_link.checkField();
    checkListField();
}

QString TDBLookupComboBox::listColumn() const
{
    return m_listField.isEmpty() ? m_keyField : m_listField;
}

bool TDBLookupComboBox::keyed() const
{
    // A ListField alone, a KeyField alone or the same name in both, whatever its letter case,
    // gives false: one column is then both shown and written.
    return !m_keyField.isEmpty() && m_keyField.compare(listColumn(), Qt::CaseInsensitive) != 0;
}

std::optional<ListReader::Row> TDBLookupComboBox::currentRow() const
{
    if (!m_reader)
        return std::nullopt;
    if (keyed()) {
        const TField *field = m_link.field();
        return field ? m_reader->findKey(field->value()) : std::nullopt;
    }
    const QString current = value();
    return current.isEmpty() ? std::nullopt : m_reader->findEqual(current);
}

void TDBLookupComboBox::checkListField() const
{
    const TTable *listTable = m_listSource ? m_listSource->dataSet() : nullptr;
    const QString column = listColumn();
    if (!listTable || column.isEmpty())
        return;
    const QString name = window()->objectName() + u'.' + objectName();
    // A list table that is not active passes unchecked, so loaded() can succeed and validate()
    // still throw.
    for (const QString &field : {column, m_keyField})
        if (listTable->isActive() && !field.isEmpty() && !listTable->findField(field))
            databaseError(QStringLiteral("Field '%1' not found").arg(field), name);
}

void TDBLookupComboBox::setKeyValue(const QString &text)
{
    if (dataSource())
        return;
    m_ownValue = text;
    lookUp();
}

QString TDBLookupComboBox::value() const
{
    if (!dataSource())
        return m_ownValue;
    const TField *field = m_link.field();
    return field ? field->displayText() : QString();
}

void TDBLookupComboBox::lookUp()
{
    if (!isVisible()) {
        m_lookUpPending = true;
        m_knownRow.reset();
        return;
    }
    setShown(lookedUp());
}

QString TDBLookupComboBox::lookedUp() const
{
    const QString current = value();
    if (current.isEmpty() || !m_reader)
        return {};
    // While accept() is writing a row, its text is taken from here instead of searching the list.
    // The row must still match the field, by key when keyed, else by text.
    if (m_knownRow &&
        (keyed() ? m_knownRow->keyValue == m_link.field()->value() : m_knownRow->text == current))
        return m_knownRow->text;
    // A look-up never reports anything: a list that cannot be read shows nothing.
    try {
        if (const std::optional<ListReader::Row> row = currentRow())
            return row->text;
    } catch (const Exception &) {
    }
    return {};
}

void TDBLookupComboBox::setShown(const QString &shown)
{
    m_lookUpPending = false;
    // A known row serves one look-up; kept longer, it could answer for a list that has changed
    // since.
    m_knownRow.reset();
    if (shown != m_shown) {
        const QString before = std::exchange(m_shown, shown);
        update();
        announceComboValue(this, before, m_shown);
    }
    if (isListOpen())
        m_model->setHighlight(shown, m_popup->palette().color(QPalette::Highlight).lighter(170));
}

QString TDBLookupComboBox::shownText() const
{
    if (m_lookUpPending) {
        m_shown = lookedUp();
        m_lookUpPending = false;
    }
    return m_shown;
}

void TDBLookupComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    if (m_lookUpPending)
        setShown(lookedUp());
}

bool TDBLookupComboBox::mayChange() const
{
    if (!dataSource())
        return m_reader != nullptr;
    const TTable *table = m_link.table();
    if (!m_link.field() || !table || !table->isActive() || table->isReadOnly())
        return false;
    return m_link.isEditing() || (dataSource() && dataSource()->autoEdit());
}

// Returns true once the row is taken. firstOfItsText says that no earlier row bears the same text;
// only then is the row kept for lookedUp() to use without a search.
bool TDBLookupComboBox::accept(const ListReader::Row &row, bool firstOfItsText)
{
    if (!mayChange())
        return false;
    if (!dataSource()) {
        m_ownValue = row.text;
        lookUp();
        emit keyValueChanged(m_ownValue);
        return true;
    }
    if (!m_autoEdit.beginChange())
        return false;
    bool written = false;
    TApplication::guard([&] {
        if (firstOfItsText)
            m_knownRow = row;
        // An empty row (an instructor without a modality) leaves the field blank; a keyed box
        // writes the row's key (the student's code) and shows its text.
        if (keyed())
            m_link.field()->setValue(row.keyValue);
        else
            m_link.field()->setValue(row.text.isEmpty() ? QVariant() : QVariant(row.text));
        written = true;
    });
    // In a keyed box value() is the key's text, which cannot be compared with the text shown, so
    // the row is looked up again regardless.
    if (written && (keyed() || shownText() != value()))
        lookUp();
    m_knownRow.reset();
    return written;
}

void TDBLookupComboBox::step(int direction)
{
    if (!mayChange() || !m_reader)
        return;
    std::optional<ListReader::Row> target;
    bool firstOfItsText = true;
    try {
        const std::optional<ListReader::Row> current = currentRow();
        if (!current) {
            const QList<ListReader::Row> first = m_reader->first(1);
            if (!first.isEmpty())
                target = first.front();
        } else {
            // At either end there is no neighbour and the current row is accepted again, so Up on
            // the first row stays there. A neighbour may share its text with an earlier row, so it
            // is not passed on as the first of its text.
            const QList<ListReader::Row> next =
                direction > 0 ? m_reader->after(current->key, 1) : m_reader->before(current->key, 1);
            target = next.isEmpty() ? current : next.front();
            firstOfItsText = next.isEmpty();
        }
    } catch (const Exception &) {
        return;
    }
    if (target)
        accept(*target, firstOfItsText);
}

void TDBLookupComboBox::search(const QString &typed)
{
    if (!mayChange() || !m_reader)
        return;
    // A pause of exactly 2000 ms still continues the search, 2001 starts a new one. The timer
    // restarts even for a text that then finds nothing.
    if (m_sinceTyped.isValid() && m_sinceTyped.elapsed() > searchPauseMs)
        m_search.clear();
    m_sinceTyped.start();
    // With 31 characters held, one more is taken (32) but two are refused (33).
    if (m_search.size() + typed.size() > searchLimit)
        return;
    std::optional<ListReader::Row> found;
    try {
        found = m_reader->findPrefix(m_search + typed);
    } catch (const Exception &) {
        return; // a search that fails is ignored
    }
    // The first row that begins with the text is also the first row that bears its own text.
    if (!found || !accept(*found, true))
        return;
    // The search grows only after a row was accepted: with "ma" held, an "x" that matches no row
    // is dropped, and an "r" typed next searches for "mar".
    m_search += typed;
    if (isListOpen())
        TApplication::guard([&] { m_popup->select(m_model->resetAround(found)); });
}

bool TDBLookupComboBox::isListOpen() const
{
    return m_popup && m_popup->isVisible();
}

void TDBLookupComboBox::showPopup()
{
    if (!m_model || isListOpen())
        return;
    TApplication::guard([this] {
        const std::optional<ListReader::Row> row = currentRow();
        // The rows are read before the window is shown, so when reading throws, popUp() is not
        // reached. The pop-up itself is made once and reused.
        const int place = m_model->resetAround(row);
        if (!m_popup) {
            m_popup = new LookupPopup(*this, *m_model);
            connect(m_popup, &LookupPopup::accepted, this, &TDBLookupComboBox::acceptFromList);
            connect(m_popup, &LookupPopup::typed, this, &TDBLookupComboBox::search);
            connect(m_popup, &LookupPopup::closed, this, &TDBLookupComboBox::listClosed);
        }
        m_model->setHighlight(shownText(), palette().color(QPalette::Highlight).lighter(170));
        m_popup->view()->setAccessibleName(accessibleName());
        m_popup->popUp(place);
    });
}

void TDBLookupComboBox::hidePopup()
{
    if (isListOpen())
        m_popup->hide();
}

void TDBLookupComboBox::acceptFromList(int place)
{
    if (place < 0 || place >= m_model->rowCount())
        return;
    // A place is an index into the rows the model holds at present, so it is turned into a row
    // before the list closes and the field is written.
    const ListReader::Row row = m_model->row(place);
    hidePopup();
    accept(row, false);
}

void TDBLookupComboBox::listClosed()
{
    m_search.clear();
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys on the keypad carry KeypadModifier and would otherwise fail the tests for no
    // modifiers below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Down && modifiers == Qt::AltModifier) || (key == Qt::Key_F4 && !modifiers)) {
        showPopup();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !modifiers) {
        step(key == Qt::Key_Down ? 1 : -1);
        return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Escape) && !modifiers) {
        m_search.clear(); // and nothing else: no key empties the box
        return;
    }
    if (isTyping(*event)) {
        search(event->text());
        return;
    }
    // Other keys, such as Enter, go on to the parent widget and not to QComboBox, whose key
    // handling works on items this box does not have.
    event->ignore();
}

void TDBLookupComboBox::inputMethodEvent(QInputMethodEvent *event)
{
    // Text from an input method is searched for as one piece once committed; text still being
    // composed is ignored.
    if (!event->commitString().isEmpty())
        search(event->commitString());
    event->accept();
}

void TDBLookupComboBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (isListOpen())
        hidePopup();
    else
        showPopup();
}

void TDBLookupComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void TDBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    event->accept(); // the wheel does not step through the list
}

void TDBLookupComboBox::paintEvent(QPaintEvent *)
{
    // Drawn as a closed combo box showing the looked-up text; the box keeps no items of its own.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Without items QComboBox would leave this text empty. m_shown is read directly, so that
    // painting never searches the list.
    option.currentText = m_shown;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TDBLookupComboBox::focusInEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        m_search.clear();
    QComboBox::focusInEvent(event);
}

void TDBLookupComboBox::focusOutEvent(QFocusEvent *event)
{
    // Opening a pop-up can itself take the focus with this reason, and the list must not close on
    // that; any other loss of focus closes it.
    if (event->reason() != Qt::PopupFocusReason)
        hidePopup();
    QComboBox::focusOutEvent(event);
}

} // namespace tivelmar
