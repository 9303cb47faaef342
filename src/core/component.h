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
    /// Told once every window of the program has been loaded and its cross-window references
    /// set, window by window in declaration order. Throws when a setting names something that
    /// does not exist (a field its cursor does not present); the start then fails.
    virtual void validate() {}
};

} // namespace tivelmar
