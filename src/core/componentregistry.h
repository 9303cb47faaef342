#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <type_traits>

namespace tivelmar {

/// Makes components by their class name, as window definitions name them ("TTable", "TBitBtn").
/// Names are matched exactly. The made object is owned by the parent passed to create().
/// Controls are registered through addWidget() of "toolkit/widgetregistry.h", which gives them
/// their parent widget; this header stays free of widgets so that the data library can use it.
class ComponentRegistry {
public:
    using Factory = std::function<QObject *(QObject *parent)>;

    /// Registers a component made with a QObject parent (a cursor, a data source, a timer).
    template <class T> void add(const QString &className)
    {
        static_assert(std::is_constructible_v<T, QObject *>, "controls are registered with addWidget()");
        addFactory(className, [](QObject *parent) -> QObject * { return new T(parent); });
    }
    void addFactory(const QString &className, Factory factory)
    {
        m_factories.insert(className, std::move(factory));
    }
    bool contains(const QString &className) const { return m_factories.contains(className); }
    /// nullptr for an unknown class name.
    QObject *create(const QString &className, QObject *parent) const
    {
        const auto it = m_factories.constFind(className);
        return it == m_factories.cend() ? nullptr : (*it)(parent);
    }

private:
    QHash<QString, Factory> m_factories;
};

} // namespace tivelmar
