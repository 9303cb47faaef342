/*
 * Chooses the accessible interface for a combo box by class name: a lookup box gets one that reads
 * its shown text and pop-up, the other box the general one, and any other class null.
 */
#include "dbcontrols/datacomboaccessible.h"

#include "dbcontrols/lookuppopup.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "toolkit/comboaccessible.h"

#include <QComboBox>
#include <QListView>

namespace tivelmar {

namespace {

// A lookup box keeps no items of its own: its value is the looked-up text, its list its pop-up.
class LookupComboAccessible : public ComboAccessible {
public:
    explicit LookupComboAccessible(TDBLookupComboBox *box)
        : ComboAccessible(box)
    {}

    TDBLookupComboBox *lookup() const { return static_cast<TDBLookupComboBox *>(widget()); }
    QString value() const override { return lookup()->shownText(); }
    QWidget *openList() const override
    {
        // The view is handed out only while the list is open.
        return lookup()->isListOpen() ? lookup()->popup()->view() : nullptr;
    }
};

} // namespace

QAccessibleInterface *dataComboAccessible(const QString &className, QObject *object)
{
    // The class name match is what makes the static_cast below valid.
    if (className == QLatin1String(TDBLookupComboBox::staticMetaObject.className()))
        return new LookupComboAccessible(static_cast<TDBLookupComboBox *>(object));
    if (className != QLatin1String("tivelmar::TDBComboBox"))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box ? new ComboAccessible(box) : nullptr;
}

} // namespace tivelmar
