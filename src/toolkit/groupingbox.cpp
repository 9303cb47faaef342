/*
 * Builds a group box whose layout stretches one inner area over the box's contents, with no
 * margins of its own.
 */
#include "toolkit/groupingbox.h"

#include "toolkit/groupingarea.h"

#include <QVBoxLayout>

namespace tivelmar {

GroupingBox::GroupingBox(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
    , m_area(new GroupingArea(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
}

} // namespace tivelmar
