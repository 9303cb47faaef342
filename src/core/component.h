#pragma once

#include <QByteArray>

namespace tivelmar {

/// Mixin for every object a window definition makes (each is also a QObject or QWidget).
/// The loader calls these hooks; the defaults do nothing.
class Component {
public:
    virtual ~Component() = default;
    /// Told once the whole window definition has been loaded, in declaration order.
    /// A table stored open opens here; an exception fails the window's creation.
    virtual void loaded() {}
    /// Told when the loader has bound an event ("OnTimer") to a handler of the window.
    virtual void eventBound(const QByteArray &event) { Q_UNUSED(event); }
};

} // namespace tivelmar
