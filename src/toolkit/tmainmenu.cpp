/*
 * Turns a tree of menu entries, held as QObject parents and children, into a QMenuBar with menus
 * and submenus. buildMenuBar makes the top level and fillMenu recurses below it. Both send one
 * menu's captions through withAccessKeys together, so keys are unique within a menu but may repeat
 * between menus. The action made for an entry is handed back to it, and its OnClick then follows
 * that action's triggered signal.
 */
#include "toolkit/tmainmenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace tivelmar {

namespace {

QList<TMenuItem *> childItems(const QObject &owner)
{
    return owner.findChildren<TMenuItem *>(QString(), Qt::FindDirectChildrenOnly);
}

void fillMenu(QMenu &menu, const QList<TMenuItem *> &items)
{
    QStringList captions;
    // A separator still adds an empty string, so that keyed[i] keeps belonging to items[i].
    for (TMenuItem *item : items)
        captions.append(item->isSeparator() ? QString() : item->caption());
    const QStringList keyed = TMainMenu::withAccessKeys(captions);
    for (qsizetype i = 0; i < items.size(); ++i) {
        TMenuItem *item = items[i];
        if (item->isSeparator()) {
            menu.addSeparator()->setObjectName(item->objectName());
            continue;
        }
        if (const auto children = item->items(); !children.isEmpty()) {
            QMenu *submenu = menu.addMenu(keyed[i]);
            submenu->setObjectName(item->objectName());
            item->setAction(submenu->menuAction());
            fillMenu(*submenu, children);
        } else {
            QAction *action = menu.addAction(keyed[i]);
            item->setAction(action);
        }
    }
}

} // namespace

TMenuItem::TMenuItem(QObject *parent)
    : QObject(parent)
{}

QList<TMenuItem *> TMenuItem::items() const
{
    return childItems(*this);
}

void TMenuItem::setAction(QAction *action)
{
    m_action = action;
    action->setObjectName(objectName());
    connect(action, &QAction::triggered, this, &TMenuItem::OnClick);
}

TMainMenu::TMainMenu(QObject *parent)
    : QObject(parent)
{}

QList<TMenuItem *> TMainMenu::items() const
{
    return childItems(*this);
}

QMenuBar *TMainMenu::buildMenuBar(QWidget *window)
{
    auto *bar = new QMenuBar(window);
    bar->setObjectName(objectName());
    QStringList captions;
    const auto top = items();
    for (TMenuItem *item : top)
        captions.append(item->caption());
    const QStringList keyed = withAccessKeys(captions);
    for (qsizetype i = 0; i < top.size(); ++i) {
        QMenu *menu = bar->addMenu(keyed[i]);
        menu->setObjectName(top[i]->objectName() + QLatin1String("Menu"));
        top[i]->setAction(menu->menuAction());
        fillMenu(*menu, top[i]->items());
    }
    return bar;
}

QStringList TMainMenu::withAccessKeys(const QStringList &captions)
{
    QSet<QChar> taken;
    QStringList keyed;
    for (const QString &caption : captions) {
        QString text = caption;
        // Doubled before the marker goes in, so that an ampersand of the caption itself is shown
        // and not taken for a marker.
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar key = text[i].toUpper();
            // After "Abrir" has taken A, "Apagar" skips its A and becomes "A&pagar". A caption
            // whose letters and digits are all taken is left without a key.
            if (text[i].isLetterOrNumber() && !taken.contains(key)) {
                taken.insert(key);
                text.insert(i, QLatin1Char('&'));
                break;
            }
        }
        keyed.append(text);
    }
    return keyed;
}

} // namespace tivelmar
