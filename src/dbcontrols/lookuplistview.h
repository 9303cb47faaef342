#pragma once

#include <QListView>

namespace tivelmar {

class LookupListModel;

/// The list column of a lookup box's pop-up. It tells assistive technology of its current row by
/// that row's place in the whole list (the model holds only the rows read so far), selected and
/// focused together.
class LookupListView : public QListView {
    Q_OBJECT
public:
    LookupListView(LookupListModel &model, QWidget *parent);
    LookupListModel &lookupModel() const { return m_model; }
    /// The current row's place in the whole list, -1 when there is none.
    int currentListPlace() const;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    LookupListModel &m_model;
};

} // namespace tivelmar
