#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace tivelmar {

/// What assistive technology reads of a combo box: named by its label (its accessible name, else
/// the label whose buddy it is), never by its value; its value is the text it shows, offered as
/// read-only text too, so that a screen reader reads it as it reads a line of text. While its list
/// is open the list is its child. The platform's own reading on this desktop names a combo box by
/// its value and leaves the label to a relation that not every reader follows.
class ComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboAccessible(QComboBox *box);

    QComboBox *box() const;
    /// The text the box shows.
    virtual QString value() const;
    /// The open list's widget, nullptr while it is closed.
    virtual QWidget *openList() const;

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

    // The value as read-only text: one line, no selection, the caret at its end.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
};

/// Tells assistive technology that a box's shown text went from one text to another: its value
/// and its text changed.
void announceComboValue(QComboBox *box, const QString &before, const QString &after);

/// The factory for NamedComboBox.
QAccessibleInterface *namedComboAccessible(const QString &className, QObject *object);

} // namespace tivelmar
