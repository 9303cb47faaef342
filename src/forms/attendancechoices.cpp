/*
 * Reads list texts out of the window definition in the application's resources and joins counts
 * with nouns. weekdays and months each name a control; itemsOf parses the definition afresh at
 * each call and finds that control in the component tree, so nothing is cached.
 */
#include "forms/attendancechoices.h"

#include "core/errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace tivelmar::attendancechoices {

namespace {

const QString definition = QStringLiteral(":/forms/FormPresenca.json");

// Searches depth first: a component is compared before its own children, and the first match ends
// the search.
std::optional<QJsonObject> componentNamed(const QJsonObject &parent, const QString &name)
{
    for (const QJsonValue &child : parent.value(u"components").toArray()) {
        const QJsonObject component = child.toObject();
        if (component.value(u"name").toString() == name)
            return component;
        if (std::optional<QJsonObject> found = componentNamed(component, name))
            return found;
    }
    return std::nullopt;
}

QStringList itemsOf(const QString &control)
{
    QFile file(definition);
    // A definition that cannot be opened or parsed becomes an empty document, which then fails the
    // one check on items below.
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
    const std::optional<QJsonObject> component = componentNamed(document.object(), control);
    QStringList items;
    if (component)
        for (const QJsonValue &item : component->value(u"properties").toObject().value(u"Items").toArray())
            items.append(item.toString());
    if (items.isEmpty())
        throw EReadError(QStringLiteral("%1: the items of %2 are missing").arg(definition, control));
    return items;
}

} // namespace

QStringList weekdays()
{
    return itemsOf(QStringLiteral("DBRadioGroupDiaSemana"));
}

QStringList months()
{
    return itemsOf(QStringLiteral("DBComboBoxMes"));
}

QString counted(int count, const QString &one, const QString &many)
{
    // The first arg fills %1 and the second fills the %2 that is left.
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace tivelmar::attendancechoices
