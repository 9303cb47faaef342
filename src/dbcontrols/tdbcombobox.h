#pragma once

#include "core/component.h"
#include "dbcontrols/boundtextcontrol.h"
#include "toolkit/pendingeditor.h"

#include <QComboBox>
#include <memory>

namespace tivelmar {

class TDataSource;
class CompactComboStyle;

/// A data-bound combo box with an editable text and a drop-down list of items; typed text is
/// completed from the list. It shows its field's text unchanged (also when not in the list) and
/// stores the text it holds, cut to the field's size; a text chosen by completion is stored as the
/// list's item, in the item's letter case.
class TDBComboBox : public QComboBox, public Component, public PendingEditor {
    Q_OBJECT
    Q_MOC_INCLUDE("data/tdatasource.h")
    Q_PROPERTY(tivelmar::TDataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(int DropDownCount READ maxVisibleItems WRITE setMaxVisibleItems)
public:
    explicit TDBComboBox(QWidget *parent = nullptr);
    ~TDBComboBox() override;

    TDataSource *dataSource() const { return m_bound.dataSource(); }
    void setDataSource(TDataSource *source) { m_bound.setDataSource(source); }
    QString dataField() const { return m_bound.dataField(); }
    void setDataField(const QString &name) { m_bound.setDataField(name); }
    QStringList items() const;
    void setItems(const QStringList &items);
    void loaded() override;
    /// Throws "<window>.<name>: Field '<field>' not found" when the open cursor lacks the field.
    void validate() override { m_bound.link().checkField(); }

    bool isModified() const { return m_bound.link().isModified(); }
    void commitPending() override;
    /// Opens the list on the item the box shows.
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void pick(int index);
    /// The item that bears the shown text (in its letter case, else in any), -1 for none.
    int shownItem() const;
    /// Notes the item that completion filled in after a key, if any.
    void noteCompletion();
    QString textToStore() const;

    std::unique_ptr<CompactComboStyle> m_style;
    BoundTextControl m_bound;
    QString m_announced; // the text last told to assistive technology
    QString m_completed; // the item the shown text was completed to, until the text changes
};

} // namespace tivelmar
