#pragma once

#include <QGroupBox>

namespace tivelmar {

/// A plain group box that assistive technology reads as one grouping named by its caption. Its
/// controls go on area(), not on the box itself: the platform makes the title of a group box the
/// label of each control placed directly on it, so that a reader would say the caption again with
/// every control (and name a control by the group rather than by its own label).
class GroupingBox : public QGroupBox {
    Q_OBJECT
public:
    GroupingBox(const QString &title, QWidget *parent);
    /// The widget that holds the box's controls, filling the box inside its frame.
    QWidget *area() const { return m_area; }

private:
    QWidget *m_area;
};

} // namespace tivelmar
