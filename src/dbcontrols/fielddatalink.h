#pragma once

#include "data/datalink.h"
#include "data/tfield.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace tivelmar {

class TField;
class TTable;

/// The link of one data-bound control to one field of its source's cursor. It keeps whether the
/// control holds a value not yet written (modified) and tells the control when to show its
/// field again and when to write.
class FieldDataLink : public DataLink {
public:
    struct Callbacks {
        std::function<void()> showField;  ///< show the field's value again (drops pending text)
        std::function<void()> writeField; ///< write the control's value into the field; may throw
    };
    FieldDataLink(QWidget &control, Callbacks callbacks);

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }
    /// Looks the field up in the open cursor. Throws "<window>.<control>: Field '<name>' not found".
    void bindField();
    /// Throws as bindField() when the cursor is open and does not present the field.
    void checkField() const;
    /// The bound field; nullptr while unbound. Never dangles: fields remade by the cursor (a
    /// close and open) are looked up again at the next notification.
    TField *field() const { return m_field; }
    TTable *table() const;

    bool isModified() const override { return m_modified; }
    void setModified() { m_modified = true; }
    bool isEditing() const;
    /// Automatic edit: asks the source for edit state; true when the cursor is then editing.
    /// Errors of Edit propagate.
    bool edit();
    /// Shows the field again and drops what the control held.
    void reset();
    /// Writes a pending value, if any (the modified flag drops only when the write succeeded).
    void updateRecord();

    /// Whether a focus change for `reason` moves between controls of the window (not to or from
    /// another window, a pop-up or the menu bar): only such a move shows or writes a value.
    static bool isFocusMoveWithinWindow(int reason);

    void activeChanged() override;
    void recordChanged() override;
    void fieldChanged(TField *field) override;
    void updateData() override;

private:
    void lookUpField();
    void followRemadeFields();
    [[noreturn]] void fieldNotFound() const;

    QWidget &m_control;
    Callbacks m_callbacks;
    QString m_fieldName;
    QPointer<TField> m_field;
    quint64 m_fieldsGeneration = 0;
    bool m_modified = false;
};

} // namespace tivelmar
