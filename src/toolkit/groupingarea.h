#pragma once

#include <QWidget>

namespace tivelmar {

/// The inside of a GroupingBox, which holds its controls. Assistive technology passes over it:
/// it has no name of its own and no label (the platform would name it by the box's caption and
/// so read the caption twice).
class GroupingArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace tivelmar
