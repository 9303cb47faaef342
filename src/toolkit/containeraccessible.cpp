/*
 * Chooses and builds the accessible reading of the grouping widgets. containerAccessible()
 * compares the class name Qt passes in and returns one of two local classes: a grouping that takes
 * its name from its caption, or a nameless client area that hides its label relations. For other
 * classes it returns nullptr, which leaves them to Qt's other readings.
 */
#include "toolkit/containeraccessible.h"

#include "toolkit/groupingarea.h"
#include "toolkit/groupingbox.h"
#include "toolkit/tgroupbox.h"

#include <QAccessibleWidget>

namespace tivelmar {

namespace {

class GroupingAccessible : public QAccessibleWidget {
public:
    explicit GroupingAccessible(QGroupBox *box)
        : QAccessibleWidget(box, QAccessible::Grouping)
    {}

    // An accessible name set on the widget wins over the caption. Otherwise the caption loses its
    // mnemonic mark and outer blanks: " &Dados " is read as "Dados".
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        if (!name.isEmpty())
            return name;
        QString caption = static_cast<QGroupBox *>(widget())->title();
        caption.remove(u'&');
        return caption.trimmed();
    }
};

// A container for layout only: no name, no label.
class AreaAccessible : public QAccessibleWidget {
public:
    explicit AreaAccessible(QWidget *area)
        : QAccessibleWidget(area, QAccessible::Client)
    {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
    }
    // Blanking the name is not enough, as a reader could still take one from a label relation.
    // Relations are bit flags, so the test is by bit and the other relations pass through.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> kept =
            QAccessibleWidget::relations(match);
        kept.removeIf([](const auto &relation) { return relation.second & QAccessible::Label; });
        return kept;
    }
};

} // namespace

QAccessibleInterface *containerAccessible(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String(GroupingArea::staticMetaObject.className()))
        return new AreaAccessible(widget);
    if (className == QLatin1String(TGroupBox::staticMetaObject.className()) ||
        className == QLatin1String(GroupingBox::staticMetaObject.className())) {
        // A checkable box is declined, because GroupingAccessible adds nothing about a check mark
        // to the reading.
        auto *box = qobject_cast<QGroupBox *>(widget);
        return box && !box->isCheckable() ? new GroupingAccessible(box) : nullptr;
    }
    return nullptr;
}

} // namespace tivelmar
