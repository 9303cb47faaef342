#pragma once

#include <QFrame>
#include <QPointer>

class QListView;

namespace tivelmar {

class LookupListModel;

/// The pop-up list of a lookup box: a frameless pop-up window with one list column. It moves the
/// selection with the arrows, Page Up/Down, Home and End (reading more rows of its model at
/// either end), accepts with Enter or a click and closes without a change with Esc or a click
/// elsewhere. Typed characters go back to the box (as a search).
class LookupPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int visibleRows = 7;

    LookupPopup(QWidget &box, LookupListModel &model);

    /// Shows the list under the box (above it when there is no room below), as wide as the box,
    /// with the row at that place selected.
    void popUp(int place);
    /// Selects the row at that place and scrolls it into view.
    void select(int place);
    int selectedPlace() const;
    /// How many rows the list shows at a time: 7, or fewer when the table holds 1 to 6.
    int visibleRowCount() const;
    QListView *view() const { return m_view; }

signals:
    void accepted(int place);
    void typed(const QString &text);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool filter(QObject *watched, QEvent *event);
    bool navigate(int key);
    void fetchBeforeIfNear(int rows);
    int rowHeight() const;

    QWidget &m_box;
    LookupListModel &m_model;
    QListView *m_view;
};

} // namespace tivelmar
