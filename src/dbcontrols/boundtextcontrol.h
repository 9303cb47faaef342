#pragma once

#include "dbcontrols/fielddatalink.h"

#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;

namespace tivelmar {

class TDataSource;

/// What a data-bound box with a text (edit box, combo box) does with keys and focus, shared by
/// both: typing first asks for edit state, a number field drops characters it cannot take with a
/// beep, Escape shows the field again, entering shows the field again, and leaving writes the
/// text (a refused text is selected and keeps the focus).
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

    /// Called before the control handles a key. True when the key is consumed here.
    bool keyPress(QKeyEvent &event);
    /// Asks for edit state before a change that does not come from a key (paste from a menu,
    /// a pick from a list). False when the change must not happen.
    bool beginChange();
    /// The user changed the text.
    void textEdited() { m_link.setModified(); }
    /// Shows text as if typed, without asking for edit state.
    void setPendingText(const QString &text);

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
    FieldDataLink m_link;
};

} // namespace tivelmar
