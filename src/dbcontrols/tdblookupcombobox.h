#pragma once

#include "core/component.h"
#include "data/listreader.h"
#include "data/tdatasource.h"
#include "dbcontrols/autoedit.h"
#include "dbcontrols/fielddatalink.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <memory>
#include <optional>

namespace tivelmar {

class LookupListModel;
class LookupPopup;
/// A data-bound lookup box: its field takes the text of a row chosen from the rows of a list
/// cursor (ListSource), written at once; with a KeyField other than the ListField it takes the
/// row's key field instead and shows its list field. It shows the value only when a row of the list bears it
/// exactly; the stored value is never changed by a look-up. The list pops up on a click or
/// Alt+Down; Up and Down on the closed box step to the neighbouring row; typing searches the
/// rows by prefix, case not counting, with a pause of more than two seconds starting a new
/// search. No key empties the box. The list is read a page at a time from the list cursor's
/// table file, afresh at each opening and search; the list cursor itself is not moved. Without
/// a DataSource the box holds its chosen text itself (KeyValue) and tells each choice.
class TDBLookupComboBox : public QComboBox, public Component {
    Q_OBJECT
    Q_MOC_INCLUDE("data/tdatasource.h")
    Q_PROPERTY(tivelmar::TDataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(tivelmar::TDataSource *ListSource READ listSource WRITE setListSource)
    Q_PROPERTY(QString KeyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QString ListField READ listField WRITE setListField)
    Q_PROPERTY(QString KeyValue READ keyValue WRITE setKeyValue NOTIFY keyValueChanged)
public:
    static constexpr int searchPauseMs = 2000;
    static constexpr int searchLimit = 32;

    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    ~TDBLookupComboBox() override;

    TDataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(TDataSource *source) { m_link.setDataSource(source); }
    QString dataField() const { return m_link.fieldName(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    TDataSource *listSource() const { return m_listSource; }
    void setListSource(TDataSource *source) { m_listSource = source; }
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &name) { m_keyField = name; }
    QString listField() const { return m_listField; }
    void setListField(const QString &name) { m_listField = name; }
    /// Throws "<name>: Field '<field>' not found" when the cursor does not present the field.
    void loaded() override;
    /// Refuses a field that the entry's cursor or the list cursor does not present.
    void validate() override;

    /// The chosen text of a box without a DataSource (the field's text otherwise).
    QString keyValue() const { return value(); }
    /// Sets the chosen text of a box without a DataSource (nothing otherwise); no signal.
    void setKeyValue(const QString &text);

    /// The text shown: the value when a row of the list bears it, else nothing. While the box is
    /// hidden, the list is searched only when this is asked (or the box is shown).
    QString shownText() const;
    /// What has been typed since the search began.
    QString searchText() const { return m_search; }
    bool isListOpen() const;
    /// The open list (nullptr before the first opening).
    LookupPopup *popup() const { return m_popup; }

    void showPopup() override;
    void hidePopup() override;

signals:
    /// A box without a DataSource took a row's text.
    void keyValueChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    /// The list cursor's column the box shows (and writes, unless keyed).
    QString listColumn() const;
    /// Whether the box writes another field of the row than it shows (KeyField "CodigoAluno",
    /// ListField "NomeAluno": the code is stored, the name shown).
    bool keyed() const;
    /// The list's row for the field's value now: by key when keyed, else by text.
    std::optional<ListReader::Row> currentRow() const;
    /// Throws "<window>.<name>: ..." when the list column is not one field the list cursor presents.
    void checkListField() const;
    void lookUp();
    /// The text to show for the field's value now (a search of the list).
    QString lookedUp() const;
    void setShown(const QString &shown);
    QString value() const;
    bool mayChange() const;
    bool accept(const ListReader::Row &row, bool firstOfItsText);
    void step(int direction);
    void search(const QString &typed);
    void acceptFromList(int place);
    void listClosed();

    FieldDataLink m_link;
    AutoEdit m_autoEdit{m_link};
    QPointer<TDataSource> m_listSource;
    QString m_keyField;
    QString m_listField;
    QString m_ownValue; // the chosen text while no DataSource is set
    std::unique_ptr<ListReader> m_reader;
    std::unique_ptr<LookupListModel> m_model;
    LookupPopup *m_popup = nullptr;            // a child of the box
    std::optional<ListReader::Row> m_knownRow; // the first row of a text just accepted
    // Searched lazily: a hidden box (every window but the control panel at start) only notes
    // that its text is stale, so that opening the program reads no list.
    mutable QString m_shown;
    mutable bool m_lookUpPending = false;
    QString m_search;
    QElapsedTimer m_sinceTyped;
};

} // namespace tivelmar
