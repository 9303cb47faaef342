#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QToolBar;

namespace tivelmar {

class TForm;
class TTable;

/// The find box of a registration window ("Localizar"): Ctrl+F opens it as a strip above the
/// window's controls, which covers none of them (the window grows by the strip while it is open,
/// where the screen has the room); Enter or F3 goes to the next record
/// whose name holds the typed text, letter case and accents aside, or whose code equals the typed
/// number, going on from the first record after the last; Escape closes it and gives the focus
/// back. A find settles a pending edit or insert first and moves the window's cursor as a step
/// does; when nothing matches, the box says so in a line of its own and the cursor stays.
/// Errors (a pending record the table refuses) are shown by the application's error box.
class FindBox : public QFrame {
    Q_OBJECT
public:
    struct Settings {
        QString table;       ///< the cursor moved ("TableAlunos")
        QString textField;   ///< the name searched ("NomeAluno")
        QString numberField; ///< the code a typed number is compared with; empty for none
    };
    /// Made hidden in a strip of the window, with the window's Ctrl+F and F3.
    FindBox(TForm &window, Settings settings);

    /// Looks up the table once the window's definition is loaded.
    void bind();

    /// Shows the box with its text selected and gives it the focus (a value pending in the
    /// control that had it is written first; its refusal propagates and the box stays closed).
    void openBox();
    /// Finds the next record for the box's text; false when none matches (or the text is empty).
    bool findNext();
    /// Hides the box and gives the focus back to the control that had it before.
    void closeBox();

    QLineEdit *textBox() const { return m_text; }
    /// Whether the box is open.
    bool isOpen() const;
    /// The line beside the text: empty, or notFoundMessage.
    QString statusText() const;

    static const QString notFoundMessage;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStrip(bool shown);
    /// Shows the line beside the text (none when empty); a screen reader reads it as the text
    /// box's description, told as it changes.
    void showStatus(const QString &line);

    TForm &m_window;
    QToolBar *m_strip; // owned by the window
    int m_grownBy = 0; // what the window grew by when the strip opened
    Settings m_settings;
    QPointer<TTable> m_table;
    QPointer<QWidget> m_focusBefore;
    QLineEdit *m_text;
    QLabel *m_status;
};

} // namespace tivelmar
