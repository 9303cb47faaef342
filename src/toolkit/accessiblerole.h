#pragma once

#include <QAccessibleWidget>

namespace tivelmar {

/// Makes assistive technology read every widget of exactly the class Widget with that role (the
/// platform reads a plain widget as a filler and a frame as a window frame). Safe to call from
/// each constructor: the reading is installed once.
template <class Widget, QAccessible::Role role> void readWithRole()
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            auto *widget = qobject_cast<Widget *>(object);
            if (widget && className == QLatin1String(Widget::staticMetaObject.className()))
                return new QAccessibleWidget(widget, role);
            return nullptr;
        });
        return true;
    }();
}

} // namespace tivelmar
