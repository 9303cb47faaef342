/*
 * Presents a combo box to assistive technology with its shown text as the value and an action that
 * opens its list. The factory at the end answers for two class names and returns null for others,
 * which leaves them to other factories.
 */
#include "dbcontrols/comboaccessible.h"

#include "dbcontrols/tdblookupcombobox.h"

#include <QAccessibleWidget>
#include <QComboBox>

namespace tivelmar {

namespace {

class DataComboAccessible : public QAccessibleWidget {
public:
    explicit DataComboAccessible(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        // Names the change of the current text as the signal through which the box controls other
        // objects.
        addControllingSignal(QStringLiteral("currentTextChanged(QString)"));
    }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            // A lookup box gives its text through shownText(), so it is told apart before
            // currentText() is used.
            if (auto *lookup = qobject_cast<TDBLookupComboBox *>(box()))
                return lookup->shownText();
            return box()->currentText();
        }
        // Name, description and the other texts stay with the base class.
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = box()->isEditable();
        s.hasPopup = true;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Pressing opens the list too, just as the show-menu action does.
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

} // namespace

QAccessibleInterface *dataComboAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String("tivelmar::TDBLookupComboBox") &&
        className != QLatin1String("tivelmar::TDBComboBox"))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box ? new DataComboAccessible(box) : nullptr;
}

} // namespace tivelmar
