/*
 * Builds a window from its JSON definition. load() parses the text and hands the root object,
 * together with the key order as written, to a Loader. That sets the window's own properties,
 * makes the component tree depth first, and only then resolves references between components,
 * since one may name a component made later. The loaded() hooks, the aligned layout and the tab
 * order follow in that order, on the finished tree. Problems found here are thrown as EReadError
 * and end the load where it stands, which can leave the window partly built.
 */
#include "toolkit/formloader.h"

#include "core/component.h"
#include "core/errors.h"
#include "toolkit/controllayout.h"
#include "toolkit/handlerbinding.h"
#include "toolkit/jsonkeyorder.h"
#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <map>

namespace tivelmar::FormLoader {

namespace {

// Dynamic property that keeps a control's TabOrder until the whole tree exists; collectTabChain()
// reads it back.
constexpr char tabOrderProperty[] = "tivelmarTabOrder";

// Serves a single load. It holds references to the window, the key order and the application
// object, so all three must outlive it.
class Loader {
public:
    Loader(TForm &form, QString definitionName, const JsonKeyOrder &keyOrder)
        : m_form(form)
        , m_definition(std::move(definitionName))
        , m_keyOrder(keyOrder)
        , m_app(*TApplication::instance())
    {}

    void load(const QJsonObject &root);

private:
    [[noreturn]] void fail(const QString &problem) const
    {
        throw EReadError(QStringLiteral("Window definition %1: %2").arg(m_definition, problem));
    }

    void makeComponents(const QJsonArray &list, QObject *parent, const QString &path);
    QObject *makeComponent(const QJsonObject &description, QObject *parent, const QString &path);
    void setProperties(QObject &object, const QJsonObject &properties, const QString &path);
    bool setControlSetting(QWidget &control, const QString &key, const QJsonValue &value);
    void bindEvent(QObject &object, const QString &event, const QJsonValue &handler);
    void setReference(QObject &object, const QMetaProperty &property, const QJsonValue &value);
    void setValue(QObject &object, const QMetaProperty &property, const QJsonValue &value);
    void resolveOwnReferences();
    void setTabOrder();
    void collectTabChain(QWidget &container, QList<QWidget *> &chain) const;

    struct OwnReference {
        QObject *object;
        QMetaProperty property;
        QString componentName;
    };

    TForm &m_form;
    QString m_definition;
    const JsonKeyOrder &m_keyOrder;
    TApplication &m_app;
    std::vector<OwnReference> m_ownReferences;
};

void Loader::load(const QJsonObject &root)
{
    const QString className = root.value(QLatin1String("class")).toString();
    // The class name is compared without its namespace: tivelmar::TMain is expected as TMain.
    const QString expected =
        QString::fromLatin1(m_form.metaObject()->className()).section(QLatin1String("::"), -1);
    if (className != expected)
        fail(QStringLiteral("the window class is '%1', expected '%2'").arg(className, expected));
    const QString name = root.value(QLatin1String("name")).toString();
    if (name.isEmpty())
        fail(QStringLiteral("the window has no name"));
    // Set before any component is made, because makeComponent() compares each name with it.
    m_form.setObjectName(name);

    // The window's own settings first: its font and colour then reach each component as it is
    // made, instead of being passed down to all of them, and laid out again, once per setting.
    // References to its components are resolved below, once they all exist.
    setProperties(m_form, root.value(QLatin1String("properties")).toObject(), QStringLiteral("/properties"));
    makeComponents(root.value(QLatin1String("components")).toArray(), &m_form, QStringLiteral("/components"));
    resolveOwnReferences();

    // References are set by now, so a loaded() hook can use them. The window's own hook runs after
    // those of its components.
    for (QObject *object : m_form.components())
        if (auto *component = dynamic_cast<Component *>(object))
            component->loaded();
    static_cast<Component &>(m_form).loaded();

    for (QObject *object : m_form.components())
        if (auto *widget = qobject_cast<QWidget *>(object))
            ControlLayout::arrange(*widget);
    ControlLayout::arrange(*m_form.clientArea());
    setTabOrder();
}

void Loader::makeComponents(const QJsonArray &list, QObject *parent, const QString &path)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            fail(QStringLiteral("a component entry is not an object"));
        // The index is the entry's place in the text, so the path matches the one under which the
        // key order was stored. A path that differs would find no keys and leave the properties
        // unset without an error.
        makeComponent(list.at(i).toObject(), parent, JsonKeyOrder::child(path, i));
    }
}

QObject *Loader::makeComponent(const QJsonObject &description, QObject *parent, const QString &path)
{
    const QString className = description.value(QLatin1String("class")).toString();
    const QString name = description.value(QLatin1String("name")).toString();
    if (name.isEmpty())
        fail(QStringLiteral("a component of class '%1' has no name").arg(className));
    // Names are unique across the whole window, not per container: each component is registered
    // before its children are made, so this lookup sees those at every depth. The window's own
    // name counts as taken, in any letter case.
    if (m_form.findComponent(name) || name.compare(m_form.objectName(), Qt::CaseInsensitive) == 0)
        fail(QStringLiteral("the name '%1' is used twice").arg(name));
    if (!m_app.registry().contains(className))
        fail(QStringLiteral("unknown class '%1' of component '%2'").arg(className, name));

    // Controls live in the client area (or their parent control); other components in the window.
    QObject *owner = parent == &m_form ? m_form.clientArea() : parent;
    QObject *object = m_app.registry().create(className, owner);
    // Made in the client area before its kind was known; a component that is no widget moves up to
    // the window. One nested in another component keeps that parent.
    if (!qobject_cast<QWidget *>(object) && owner == m_form.clientArea())
        object->setParent(&m_form);
    if (auto *widget = qobject_cast<QWidget *>(object); widget && !qobject_cast<QWidget *>(owner))
        fail(QStringLiteral("the control '%1' is not inside a control").arg(name));
    object->setObjectName(name);
    m_form.addComponent(object);

    // Declared fields of a table come first: a table binds them when it opens.
    makeComponents(description.value(QLatin1String("fields")).toArray(), object,
                   path + QStringLiteral("/fields"));
    setProperties(*object, description.value(QLatin1String("properties")).toObject(),
                  path + QStringLiteral("/properties"));
    makeComponents(description.value(QLatin1String("components")).toArray(), object,
                   path + QStringLiteral("/components"));
    return object;
}

// Each key is tried as a control setting, then as an event, then as a declared property, and the
// first match takes it. Without a properties object in the definition the key list is empty and
// nothing is set.
void Loader::setProperties(QObject &object, const QJsonObject &properties, const QString &path)
{
    // In the order written: one setting may depend on another (the items before the item index).
    const QStringList keys = m_keyOrder.keysAt(path);
    QSet<QString> seen;
    const QMetaObject *meta = object.metaObject();
    for (const QString &key : keys) {
        // QJsonObject keeps one value per key, so a repeated key shows only in the key list: Left,
        // Top, Left fails at the third entry.
        if (seen.contains(key))
            fail(QStringLiteral("the property '%1' of '%2' is written twice").arg(key, object.objectName()));
        seen.insert(key);
        const QJsonValue value = properties.value(key);
        if (auto *control = qobject_cast<QWidget *>(&object); control && control != &m_form)
            if (setControlSetting(*control, key, value))
                continue;
        // Only a signal without arguments counts as an event: OnClick is looked up as OnClick(). A
        // key that begins with On but has no such signal is tried as a property.
        if (key.startsWith(QLatin1String("On")) &&
            meta->indexOfSignal((key + QLatin1String("()")).toLatin1()) >= 0) {
            bindEvent(object, key, value);
            continue;
        }
        const int index = meta->indexOfProperty(key.toLatin1().constData());
        if (index < 0)
            fail(QStringLiteral("unknown property '%1' of '%2'").arg(key, object.objectName()));
        const QMetaProperty property = meta->property(index);
        if (property.metaType().flags() & QMetaType::PointerToQObject)
            setReference(object, property, value);
        else
            setValue(object, property, value);
    }
}

// Returns false for a key it does not handle, which sends it on to the event and property lookup.
// Left and Top, like Width and Height, each keep the other's current value, so either may come
// first.
bool Loader::setControlSetting(QWidget &control, const QString &key, const QJsonValue &value)
{
    if (key == QLatin1String("Left"))
        control.move(value.toInt(), control.y());
    else if (key == QLatin1String("Top"))
        control.move(control.x(), value.toInt());
    else if (key == QLatin1String("Width"))
        control.resize(value.toInt(), control.height());
    else if (key == QLatin1String("Height"))
        control.resize(control.width(), value.toInt());
    else if (key == QLatin1String("Align"))
        ControlLayout::setAlign(control, value.toString());
    else if (key == QLatin1String("TabOrder"))
        control.setProperty(tabOrderProperty, value.toInt());
    else if (key == QLatin1String("TabStop"))
        control.setFocusPolicy(value.toBool() ? Qt::StrongFocus : Qt::ClickFocus);
    else
        return false;
    return true;
}

// The handler must be a slot of the window that takes one QObject*: BitBtn1Click is looked up as
// BitBtn1Click(QObject*). HandlerBinding later calls it by the index found here.
void Loader::bindEvent(QObject &object, const QString &event, const QJsonValue &handler)
{
    const QString slotName = handler.toString();
    const QByteArray signature = (slotName + QLatin1String("(QObject*)")).toLatin1();
    const int slot = m_form.metaObject()->indexOfSlot(signature.constData());
    if (slot < 0)
        fail(QStringLiteral("unknown handler '%1' for %2.%3").arg(slotName, object.objectName(), event));
    HandlerBinding::bind(object, event.toLatin1(), m_form, slot);
    if (auto *component = dynamic_cast<Component *>(&object))
        component->eventBound(event.toLatin1());
}

void Loader::setReference(QObject &object, const QMetaProperty &property, const QJsonValue &value)
{
    const QString target = value.toString();
    if (target.isEmpty())
        return;
    const int point = target.indexOf(QLatin1Char('.'));
    // Main.Table1 has its point at 4 and splits into Main and Table1. Such a target is left to the
    // application's list; a name without a point belongs to this window.
    if (point > 0) {
        m_app.addPendingReference({&object, property.name(), target.left(point), target.mid(point + 1)});
        return;
    }
    m_ownReferences.push_back({&object, property, target});
}

void Loader::resolveOwnReferences()
{
    for (const OwnReference &reference : m_ownReferences) {
        QObject *target = m_form.findComponent(reference.componentName);
        if (!target)
            fail(QStringLiteral("unknown component '%1' for %2.%3")
                     .arg(reference.componentName, reference.object->objectName(),
                          QString::fromLatin1(reference.property.name())));
        const QMetaObject *wanted = reference.property.metaType().metaObject();
        if (wanted && !target->metaObject()->inherits(wanted))
            fail(QStringLiteral("'%1' is not a %2 for %3.%4")
                     .arg(reference.componentName, QString::fromLatin1(wanted->className()),
                          reference.object->objectName(), QString::fromLatin1(reference.property.name())));
        reference.property.write(reference.object, QVariant::fromValue(target));
    }
}

void Loader::setValue(QObject &object, const QMetaProperty &property, const QJsonValue &value)
{
    QVariant converted = value.toVariant();
    if (converted.metaType() != property.metaType() && !converted.convert(property.metaType()))
        fail(QStringLiteral("the value of %1.%2 is not a %3")
                 .arg(object.objectName(), QString::fromLatin1(property.name()),
                      QString::fromLatin1(property.metaType().name())));
    if (!property.write(&object, converted))
        fail(QStringLiteral("%1.%2 cannot be set")
                 .arg(object.objectName(), QString::fromLatin1(property.name())));
}

// Walks the tree depth first, since an order number counts only among the children of one
// container. Take a panel of order 0 that holds edits 0 and 1, beside a button of order 1: the
// panel's edits come before the button. A child without a stored order is skipped with everything
// inside it.
void Loader::collectTabChain(QWidget &container, QList<QWidget *> &chain) const
{
    // Equal numbers keep the order in which findChildren() returned the controls; a plain map
    // would drop all but the first.
    std::multimap<int, QWidget *> ordered;
    for (QWidget *child : container.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant order = child->property(tabOrderProperty);
        if (order.isValid())
            ordered.emplace(order.toInt(), child);
    }
    for (const auto &[order, child] : ordered) {
        // A control that takes no Tab focus is passed over, but the controls inside it can still
        // join the chain.
        if (child->focusPolicy() & Qt::TabFocus)
            chain.append(child);
        collectTabChain(*child, chain);
    }
}

void Loader::setTabOrder()
{
    QList<QWidget *> chain;
    collectTabChain(*m_form.clientArea(), chain);
    // Linked front to back, as each call puts the second widget after the first. With fewer than
    // two controls nothing is done.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace

// Reading, parsing and the check of the root all come before the window is touched, so a failure
// in them leaves it unchanged.
void load(TForm &form, const QString &definitionPath)
{
    const QString name = QFileInfo(definitionPath).fileName();
    QFile file(definitionPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(
            QStringLiteral("Window definition %1 cannot be read: %2").arg(name, file.errorString()));
    const QByteArray text = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw EReadError(QStringLiteral("Window definition %1 is malformed at offset %2: %3")
                             .arg(name)
                             .arg(error.offset)
                             .arg(error.errorString()));
    if (!document.isObject())
        throw EReadError(QStringLiteral("Window definition %1 is not a JSON object").arg(name));
    const JsonKeyOrder keyOrder(text);
    Loader(form, name, keyOrder).load(document.object());
}

} // namespace tivelmar::FormLoader
