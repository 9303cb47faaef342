#pragma once

#include <QObject>
#include <QPointer>

namespace tivelmar {

/// Connects a component's event signal ("OnClick()") to a handler slot of its window
/// ("BitBtn1Click(QObject*)"). The handler runs with the component as sender; an error it
/// raises is shown by the application's error box and goes no further.
class HandlerBinding : public QObject {
    Q_OBJECT
public:
    /// The binding is owned by the component. Throws EReadError when the component has no such event.
    static void bind(QObject &component, const QByteArray &event, QObject &window, int slotIndex);

private slots:
    void fire();

private:
    HandlerBinding(QObject &component, QObject &window, int slotIndex);
    QPointer<QObject> m_window;
    int m_slotIndex;
};

} // namespace tivelmar
