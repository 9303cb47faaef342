#pragma once

#include <QObject>
#include <QPointer>

namespace tivelmar {

class TDBEdit;
class TField;
class TTable;

/// Today's date as the default start date of a new record: while the table inserts and the
/// person has not entered the box, the box shows today's date for a blank field, and the record
/// is written with it. A stored record's date is never touched: only Insert brings the default.
class StartDateDefault : public QObject {
    Q_OBJECT
public:
    /// Follows the table's states and posts, and the box's typing (both outlive this object).
    StartDateDefault(TTable &table, TDBEdit &box, TField &field, QObject *parent);
    ~StartDateDefault() override;

    /// Shows the default again as the window opens (the day may have changed since the insert).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool applies() const;

    QPointer<TTable> m_table;
    QPointer<TDBEdit> m_box;
    QPointer<TField> m_field;
    bool m_entered = false;
};

} // namespace tivelmar
