#pragma once

#include "dbcontrols/autoedit.h"
#include "dbcontrols/fielddatalink.h"
#include "toolkit/tgroupbox.h"

#include <QStringList>

class QButtonGroup;

namespace tivelmar {

class TDataSource;
class RadioGroupButton;

/// A data-bound group of radio buttons, one per item, laid out in Columns columns filled column
/// by column. The value of a button is its caption: the button whose caption equals the field's
/// text exactly is checked (none when no caption does). A click first asks for edit state and is
/// ignored when it cannot be had; the chosen caption is written when the focus leaves the group
/// or the record is posted; Esc shows the stored value again. A checked button cannot be
/// unchecked. The group is one tab stop: its checked button, or its first while none is checked;
/// the arrow keys move between the buttons and choose the one they reach.
class TDBRadioGroup : public TGroupBox {
    Q_OBJECT
    Q_MOC_INCLUDE("data/tdatasource.h")
    Q_PROPERTY(tivelmar::TDataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(int Columns READ columns WRITE setColumns)
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    ~TDBRadioGroup() override;

    TDataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(TDataSource *source) { m_link.setDataSource(source); }
    QString dataField() const { return m_link.fieldName(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    /// Throws "<name>: Field '<field>' not found" when the cursor does not present the field.
    void loaded() override;
    void validate() override { m_link.checkField(); }

    /// The checked item's place, -1 when none is checked.
    int itemIndex() const;
    QList<RadioGroupButton *> buttons() const { return m_buttons; }
    bool isModified() const { return m_link.isModified(); }
    /// Writes the chosen caption, if one is pending; errors propagate.
    void commitPending();

    // Used by the buttons
    /// A button asks to become the checked one: edit state first (errors shown), then checked.
    void choose(RadioGroupButton &button);
    /// Asks for edit state (Backspace); errors shown.
    void askEdit();
    void restore();
    /// The focus went from a button to a control outside the group.
    void focusLeft(int reason);
    void applyTabStops();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showField();
    void writeField();
    void check(int index);
    void arrange();

    FieldDataLink m_link;
    AutoEdit m_autoEdit{m_link};
    QStringList m_items;
    int m_columns = 1;
    QList<RadioGroupButton *> m_buttons;
    QButtonGroup *m_group;
};

} // namespace tivelmar
