#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <type_traits>

namespace tivelmar {

/// Makes components by their class name, as window definitions name them ("TTable", "TBitBtn").
/// Names are matched exactly. The made object is owned by the parent passed to create().
class ComponentRegistry {
public:
    using Factory = std::function<QObject *(QObject *parent)>;

    template <class T> void add(const QString &className)
    {
        m_factories.insert(className, [](QObject *parent) -> QObject * {
            if constexpr (std::is_base_of_v<QWidget, T>)
                return new T(qobject_cast<QWidget *>(parent));
            else
                return new T(parent);
        });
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
