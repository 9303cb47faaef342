#pragma once

#include "core/component.h"
#include "dbcontrols/boundtextcontrol.h"
#include "toolkit/pendingeditor.h"

#include <QLineEdit>

namespace tivelmar {

class TDataSource;

/// A data-bound edit box: shows its field of the current record and writes what is typed into
/// it when the box is left or the record is posted. A text field's box takes at most the field's
/// size; a number field's box takes only the characters of a number.
class TDBEdit : public QLineEdit, public Component, public PendingEditor {
    Q_OBJECT
    Q_MOC_INCLUDE("data/tdatasource.h")
    Q_PROPERTY(tivelmar::TDataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    TDataSource *dataSource() const { return m_bound.dataSource(); }
    void setDataSource(TDataSource *source) { m_bound.setDataSource(source); }
    QString dataField() const { return m_bound.dataField(); }
    void setDataField(const QString &name) { m_bound.setDataField(name); }
    /// Throws "<window>.<name>: Field '<field>' not found" when the cursor does not present the field.
    void loaded() override;
    /// The same check once every window is loaded (the cursor may be declared after the box).
    void validate() override { m_bound.link().checkField(); }

    /// What the box shows while its field is blank: a default the record does not hold.
    void setBlankText(std::function<QString()> blankText) { m_bound.setBlankText(std::move(blankText)); }
    /// Shows the field again unless the box holds a value not yet written.
    void showFieldUnlessModified() { m_bound.showFieldUnlessModified(); }
    bool isModified() const { return m_bound.link().isModified(); }
    void commitPending() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void applyFieldSize();
    BoundTextControl m_bound;
};

} // namespace tivelmar
