/*
 * Places child controls along the edges of their container according to an alignment kept as a
 * property on each control. setAlign() records the alignment and gives the container one
 * ControlLayout as event filter; the filter calls arrange() when the container is resized or asked
 * to lay out again. Setting an alignment does not move anything by itself.
 */
#include "toolkit/controllayout.h"

#include "core/errors.h"

#include <QEvent>
#include <QWidget>

namespace tivelmar {

namespace {
constexpr char alignProperty[] = "tivelmarAlign";
}

// An unknown name throws before anything is changed. A control without a parent gets the property
// but no filter, so it has to be in its container before this call.
void ControlLayout::setAlign(QWidget &control, const QString &align)
{
    static const QStringList known = {QStringLiteral("alNone"), QStringLiteral("alTop"),
                                      QStringLiteral("alBottom"), QStringLiteral("alClient")};
    if (!known.contains(align))
        throw EReadError(QStringLiteral("Unknown alignment '%1' for %2").arg(align, control.objectName()));
    control.setProperty(alignProperty, align);
    QWidget *container = control.parentWidget();
    // Looks among direct children so that the container gets a single filter however many controls
    // are aligned, and a filter further down in a nested container does not count.
    if (container && !container->findChild<ControlLayout *>(QString(), Qt::FindDirectChildrenOnly)) {
        auto *layout = new ControlLayout(container);
        container->installEventFilter(layout);
    }
}

QString ControlLayout::align(const QWidget &control)
{
    return control.property(alignProperty).toString();
}

// In a 200 by 100 area, an alTop child 20 high takes y 0 to 19, an alBottom child 30 high takes 70
// to 99, and alClient gets the 50 rows between. Children sharing an edge stack inwards in child
// order, keeping their heights; several alClient children get the same rectangle. Children with
// alNone or no alignment match no pass and stay put.
void ControlLayout::arrange(QWidget &container)
{
    const auto *special = dynamic_cast<const AlignContainer *>(&container);
    QRect area = special ? special->alignArea() : container.contentsRect();
    const auto children = container.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Top, then bottom, then client, as each takes its strip off the remaining area.
    for (const char *pass : {"alTop", "alBottom", "alClient"}) {
        for (QWidget *child : children) {
            if (align(*child) != QLatin1String(pass))
                continue;
            if (qstrcmp(pass, "alTop") == 0) {
                child->setGeometry(area.left(), area.top(), area.width(), child->height());
                area.setTop(area.top() + child->height());
            } else if (qstrcmp(pass, "alBottom") == 0) {
                // QRect::bottom() is the last row inside the area, not the one after it, hence the
                // + 1: 99 + 1 - 30 = 70.
                child->setGeometry(area.left(), area.bottom() + 1 - child->height(), area.width(),
                                   child->height());
                area.setBottom(area.bottom() - child->height());
            } else {
                child->setGeometry(area);
            }
        }
    }
}

bool ControlLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        if (auto *container = qobject_cast<QWidget *>(watched))
            arrange(*container);
    // The event is passed on after arranging, so the container still handles it itself.
    return QObject::eventFilter(watched, event);
}

} // namespace tivelmar
