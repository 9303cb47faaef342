#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace tivelmar {

class FieldDataLink;
class TField;

/// The automatic edit of one data-bound control, the one path by which every change the user
/// makes reaches it: the change first asks the data source for edit state, and goes ahead only
/// once the cursor edits, at the caret or over the selection the user left (entering edit state
/// shows the field again, which would move them). When edit state cannot be had, the error is
/// shown by the application's error box, the change is dropped and the control shows the stored
/// value, so a control never holds a value its field does not have while the cursor browses.
///
/// A control without a text part (a radio group, a lookup box) calls beginChange() before it
/// changes what it shows. A control with a text part hands it to watchText(); from then on typed
/// keys, Backspace and Delete, paste and cut by keyboard or by the context menu, undo and redo,
/// drops and input-method commits go through here, and any other edit of the text made while the
/// cursor browses is redone after edit state was had. Shortcuts with Alt, Ctrl or Meta never type.
class AutoEdit : public QObject {
public:
    explicit AutoEdit(FieldDataLink &link);

    /// Asks for edit state before a change; false (the error shown, the stored value shown again)
    /// when the change must not happen.
    bool beginChange();
    /// Routes every change of `text` through beginChange. `keyTarget` is the control that has the
    /// focus and receives the keys: the edit box itself, or the combo box around its text part.
    /// On success the link is marked as holding a pending value.
    void watchText(QWidget &keyTarget, QLineEdit &text);

    /// Whether the key would change the text of `text` (typing, deleting, paste, cut, undo, redo).
    static bool changesText(const QKeyEvent &event, const QLineEdit &text);
    /// Whether the key carries a character under Alt, Ctrl or Meta: a shortcut, which never types.
    static bool isShortcutCharacter(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool filterKey(QKeyEvent &event);
    /// A typed character the field handles itself: true when consumed (dropped, refused with a
    /// beep, or typed as the locale's decimal separator), nullopt when it types as it is.
    std::optional<bool> typeCharacter(const TField &field, QChar typed);
    /// Types the separator unless the text left after the selection already holds one (a beep).
    bool typeDecimalSeparator(QChar separator);
    void dropCodePunctuation();
    void showContextMenu(const QContextMenuEvent &event);
    void textEdited();

    FieldDataLink &m_link;
    QPointer<QWidget> m_keyTarget;
    QPointer<QLineEdit> m_text;
};

} // namespace tivelmar
