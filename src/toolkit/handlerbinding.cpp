/*
 * Turns a component's signal without arguments into a call of a window slot that receives the
 * component. bind() connects the signal to fire() on a small object owned by the component. fire()
 * calls the slot by its index, or does nothing once the window is destroyed.
 */
#include "toolkit/handlerbinding.h"

#include "core/errors.h"
#include "toolkit/tapplication.h"

#include <QMetaMethod>

namespace tivelmar {

HandlerBinding::HandlerBinding(QObject &component, QObject &window, int slotIndex)
    : QObject(&component)
    , m_window(&window)
    , m_slotIndex(slotIndex)
{}

void HandlerBinding::bind(QObject &component, const QByteArray &event, QObject &window, int slotIndex)
{
    const int signal = component.metaObject()->indexOfSignal(QByteArray(event + "()").constData());
    if (signal < 0)
        throw EReadError(
            QStringLiteral("%1 has no event %2").arg(component.objectName(), QString::fromLatin1(event)));
    auto *binding = new HandlerBinding(component, window, slotIndex);
    const QMetaMethod fire = binding->metaObject()->method(binding->metaObject()->indexOfSlot("fire()"));
    QObject::connect(&component, component.metaObject()->method(signal), binding, fire);
}

void HandlerBinding::fire()
{
    QObject *window = m_window;
    if (!window)
        return;
    QObject *sender = parent();
    // Called through the window's own meta-call, so that an exception never unwinds through Qt.
    TApplication::guard([&] {
        // The meta-call layout: entry 0 is for a return value, unused here, and entry 1 points to
        // the handler's QObject* argument.
        void *arguments[] = {nullptr, &sender};
        window->qt_metacall(QMetaObject::InvokeMetaMethod, m_slotIndex, arguments);
    });
}

} // namespace tivelmar
