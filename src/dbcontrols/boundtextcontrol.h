#pragma once

#include "dbcontrols/autoedit.h"
#include "dbcontrols/fielddatalink.h"

#include <QString>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace tivelmar {

class TDataSource;

/// What a data-bound box with a text (edit box, combo box) does with its text and focus, shared by
/// both: every change of the text goes through the box's automatic edit (which also drops, with a
/// beep, a character a number field cannot take), Escape shows the field again, entering shows
/// the field again, and leaving writes the text (a refused text is selected and keeps the focus).
class BoundTextControl {
public:
    struct Access {
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
        std::function<void()> selectAll;
    };
    BoundTextControl(QWidget &control, Access access);

    FieldDataLink &link() { return m_link; }
    const FieldDataLink &link() const { return m_link; }
    TDataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(TDataSource *source) { m_link.setDataSource(source); }
    QString dataField() const { return m_link.fieldName(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    /// Binds the field once the window has loaded; throws when the cursor does not present it.
    void bind();

    /// Routes every change of `text` through the automatic edit; `keyTarget` is the control that
    /// receives the keys (the box, or the combo box around its text part).
    void watchText(QWidget &keyTarget, QLineEdit &text) { m_autoEdit.watchText(keyTarget, text); }
    /// Called before the control handles a key (Escape). True when the key is consumed here.
    bool keyPress(QKeyEvent &event);
    /// Asks for edit state before a change the control makes itself (a pick from a list).
    /// False when the change must not happen.
    bool beginChange() { return m_autoEdit.beginChange(); }
    /// The control changed the text on the user's request, in edit state.
    void textChanged() { m_link.setModified(); }
    /// What the control shows while its field is blank (nothing unless set): a default that the
    /// record does not hold, so showing it changes nothing.
    void setBlankText(std::function<QString()> blankText) { m_blankText = std::move(blankText); }
    /// Shows the field again unless the control holds a value not yet written.
    void showFieldUnlessModified();

    void focusIn(int reason);
    void focusOut(int reason);
    /// Writes a pending text; on refusal selects the text and throws.
    void commitPending();
    /// For Tab and Shift+Tab: false when the text was refused and the focus must stay.
    bool mayLeave();

private:
    void showField();
    void writeField();

    QWidget &m_control;
    Access m_access;
    std::function<QString()> m_blankText;
    FieldDataLink m_link;
    AutoEdit m_autoEdit{m_link};
};

} // namespace tivelmar
