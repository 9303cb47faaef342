#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace tivelmar {

/// The keys of every object of a JSON text in the order they are written (QJsonObject sorts
/// them). Objects are found by their JSON Pointer path: "" is the root, "/components/0/properties"
/// the properties of the first component. A key written twice is listed twice.
class JsonKeyOrder {
public:
    /// Reads the text, which must already have been accepted by QJsonDocument::fromJson.
    explicit JsonKeyOrder(const QByteArray &json);

    /// The keys of the object at that path, as written; empty for a path that is no object.
    QStringList keysAt(const QString &path) const { return m_keys.value(path); }
    /// The path of a member or element below a path, with '~' and '/' escaped as JSON Pointer does.
    static QString child(const QString &path, const QString &key);
    static QString child(const QString &path, qsizetype index);

private:
    QHash<QString, QStringList> m_keys;
};

} // namespace tivelmar
