#include "dbcontrols/autoedit.h"

#include "data/tfield.h"
#include "dbcontrols/fielddatalink.h"
#include "storage/fieldkind.h"
#include "toolkit/tapplication.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <functional>

namespace tivelmar {

namespace {

constexpr Qt::KeyboardModifiers shortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool typesCharacter(const QKeyEvent &event)
{
    return !event.text().isEmpty() && event.text().at(0).isPrint();
}

QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    const QKeySequence shortcut(key);
    return shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
}

} // namespace

AutoEdit::AutoEdit(FieldDataLink &link)
    : m_link(link)
{}

bool AutoEdit::beginChange()
{
    if (m_link.field() && m_link.isEditing())
        return true;
    // Entering edit state shows the field again, which puts the caret at the end and drops the
    // selection; the change is meant for the place the user chose, so that place is kept.
    int caret = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    if (m_text) {
        caret = m_text->cursorPosition();
        selectionStart = m_text->selectionStart();
        selectionLength = m_text->selectionLength();
    }
    bool editing = false;
    TApplication::guard([&] { editing = m_link.edit(); });
    if (!editing) {
        m_link.reset();
        return false;
    }
    if (m_text) {
        const int size = int(m_text->text().size());
        if (selectionStart >= 0 && selectionLength > 0) {
            const int start = std::min(selectionStart, size);
            const int end = std::min(selectionStart + selectionLength, size);
            // A selection made leftwards (Shift+Home) keeps its caret at the left end.
            if (caret == selectionStart)
                m_text->setSelection(end, start - end);
            else
                m_text->setSelection(start, end - start);
        } else {
            m_text->setCursorPosition(std::min(caret, size));
        }
    }
    return true;
}

void AutoEdit::watchText(QWidget &keyTarget, QLineEdit &text)
{
    m_keyTarget = &keyTarget;
    m_text = &text;
    keyTarget.installEventFilter(this);
    text.installEventFilter(this);
    text.setAcceptDrops(true);
    connect(&text, &QLineEdit::textEdited, this, &AutoEdit::textEdited);
}

bool AutoEdit::changesText(const QKeyEvent &event, const QLineEdit &text)
{
    if (text.isReadOnly())
        return false;
    if (event.matches(QKeySequence::Undo))
        return text.isUndoAvailable();
    if (event.matches(QKeySequence::Redo))
        return text.isRedoAvailable();
    if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) ||
        event.matches(QKeySequence::DeleteEndOfWord) || event.matches(QKeySequence::DeleteStartOfWord) ||
        event.matches(QKeySequence::DeleteEndOfLine) || event.matches(QKeySequence::DeleteCompleteLine))
        return true;
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        return true;
    return typesCharacter(event) && !(event.modifiers() & shortcutModifiers);
}

bool AutoEdit::isShortcutCharacter(const QKeyEvent &event)
{
    // The line edit itself types nothing under Ctrl alone (Ctrl+A selects all); under Alt or
    // Meta it would.
    return typesCharacter(event) && (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier));
}

bool AutoEdit::filterKey(QKeyEvent &event)
{
    if (!m_text)
        return false;
    if (changesText(event, *m_text)) {
        const TField *field = m_link.field();
        // Ctrl+V may come with its letter as text: a shortcut, not a typed character.
        const bool typed =
            typesCharacter(event) && event.text().size() == 1 && !(event.modifiers() & shortcutModifiers);
        if (field && typed)
            if (const std::optional<bool> handled = typeCharacter(*field, event.text().at(0)))
                return *handled;
        return !beginChange();
    }
    // Alt+X is an access key or nothing, never an "x" in the box (the platform's line edit types
    // characters that come with Alt). Access keys are matched before the key reaches the box.
    return isShortcutCharacter(event);
}

std::optional<bool> AutoEdit::typeCharacter(const TField &field, QChar typed)
{
    if (field.isPunctuatedCode() && fieldtext::isCodePunctuation(typed))
        return true; // "78045-000" is typed as it is written: only its digits are kept
    if (field.kind() == FieldKind::Number)
        if (const std::optional<QChar> separator = fieldtext::decimalSeparatorFor(typed, QLocale()))
            return typeDecimalSeparator(*separator);
    if (!field.isValidChar(typed)) {
        QApplication::beep();
        return true;
    }
    return std::nullopt;
}

bool AutoEdit::typeDecimalSeparator(QChar separator)
{
    QString kept = m_text->text();
    if (m_text->hasSelectedText())
        kept.remove(m_text->selectionStart(), m_text->selectedText().size());
    if (kept.contains(separator)) {
        QApplication::beep();
        return true;
    }
    if (beginChange())
        m_text->insert(QString(separator));
    return true;
}

void AutoEdit::dropCodePunctuation()
{
    const QString text = m_text->text();
    const int caret = m_text->cursorPosition();
    QString kept;
    int keptCaret = caret;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!fieldtext::isCodePunctuation(text.at(i)))
            kept.append(text.at(i));
        else if (i < caret)
            --keptCaret;
    }
    if (kept == text)
        return;
    m_text->setText(kept);
    m_text->setCursorPosition(keptCaret);
}

bool AutoEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_text || (watched != m_keyTarget && watched != m_text))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return filterKey(*static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod: {
        const auto &input = *static_cast<QInputMethodEvent *>(event);
        const bool changes = !input.commitString().isEmpty() || input.replacementLength() != 0;
        return changes && !m_text->isReadOnly() && !beginChange();
    }
    case QEvent::Drop:
        if (watched == m_text && !m_text->isReadOnly() && !beginChange()) {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::ContextMenu:
        if (watched != m_text)
            return false;
        showContextMenu(*static_cast<QContextMenuEvent *>(event));
        return true;
    default:
        return false;
    }
}

void AutoEdit::showContextMenu(const QContextMenuEvent &event)
{
    // The platform's entries, in its words; those that change the text ask for edit state first,
    // as typing does.
    QLineEdit *text = m_text;
    auto *menu = new QMenu(text);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool writable = !text->isReadOnly();
    const bool selected = text->hasSelectedText() && text->echoMode() == QLineEdit::Normal;
    auto add = [&](const char *objectName, const QString &caption, QKeySequence::StandardKey key,
                   bool enabled, auto operation, bool changes) {
        QAction *action = menu->addAction(withShortcut(caption, key));
        action->setObjectName(QString::fromLatin1(objectName));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, text, [this, text, operation, changes] {
            if (!changes || beginChange())
                std::invoke(operation, text);
        });
    };
    add("edit-undo", QLineEdit::tr("&Undo"), QKeySequence::Undo, writable && text->isUndoAvailable(),
        &QLineEdit::undo, true);
    add("edit-redo", QLineEdit::tr("&Redo"), QKeySequence::Redo, writable && text->isRedoAvailable(),
        &QLineEdit::redo, true);
    menu->addSeparator();
    add("edit-cut", QLineEdit::tr("Cu&t"), QKeySequence::Cut, writable && selected, &QLineEdit::cut, true);
    add("edit-copy", QLineEdit::tr("&Copy"), QKeySequence::Copy, selected, &QLineEdit::copy, false);
    const QClipboard *clipboard = QGuiApplication::clipboard();
    add("edit-paste", QLineEdit::tr("&Paste"), QKeySequence::Paste,
        writable && clipboard && !clipboard->text().isEmpty(), &QLineEdit::paste, true);
    add("edit-delete", QLineEdit::tr("Delete"), QKeySequence::UnknownKey, writable && selected,
        &QLineEdit::del, true);
    menu->addSeparator();
    add("select-all", QLineEdit::tr("Select All"), QKeySequence::SelectAll,
        !text->text().isEmpty() && text->selectedText() != text->text(), &QLineEdit::selectAll, false);
    menu->popup(event.globalPos());
}

void AutoEdit::textEdited()
{
    if (!m_link.field())
        return;
    // Pasted or dropped punctuation of a code goes as typed punctuation does.
    if (m_link.field()->isPunctuatedCode())
        dropCodePunctuation();
    if (m_link.isEditing()) {
        m_link.setModified();
        return;
    }
    // An edit that came by a way not routed above (a platform's own): made again once edit
    // state is had, or undone when it cannot be.
    const QString edited = m_text->text();
    const int caret = m_text->cursorPosition();
    if (!beginChange())
        return;
    m_text->setText(edited);
    m_text->setCursorPosition(caret);
    m_link.setModified();
}

} // namespace tivelmar
