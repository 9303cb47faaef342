#include "core/eventwait.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>

namespace tivelmar {

namespace {

struct Postponed {
    QPointer<QObject> context;
    std::function<void()> action;
};

// The waits under way on the application's thread and what waits for them to end; touched on
// that thread alone.
struct WaitState {
    int depth = 0;
    QList<Postponed> postponed;
};

WaitState &state()
{
    static WaitState waits;
    return waits;
}

bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

EventWait::EventWait()
    : m_counted(onApplicationThread())
{
    if (m_counted)
        ++state().depth;
}

EventWait::~EventWait()
{
    if (!m_counted || --state().depth > 0)
        return;
    // The actions held back run from the event loop, after the statement's caller has its answer.
    const QList<Postponed> due = std::exchange(state().postponed, {});
    for (const Postponed &item : due)
        if (item.context)
            QMetaObject::invokeMethod(
                item.context, [item] { whenDone(item.context, item.action); }, Qt::QueuedConnection);
}

bool EventWait::active()
{
    return onApplicationThread() && state().depth > 0;
}

void EventWait::whenDone(QObject *context, std::function<void()> action)
{
    if (!active()) {
        action();
        return;
    }
    state().postponed.append({context, std::move(action)});
}

} // namespace tivelmar
