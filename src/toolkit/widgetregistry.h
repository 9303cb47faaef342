#pragma once

#include "core/componentregistry.h"

#include <QWidget>

namespace tivelmar {

/// Registers a control: it is made with its parent widget (the window's client area or a panel).
template <class T> void addWidget(ComponentRegistry &registry, const QString &className)
{
    registry.addFactory(className,
                        [](QObject *parent) -> QObject * { return new T(qobject_cast<QWidget *>(parent)); });
}

} // namespace tivelmar
