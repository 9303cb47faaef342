#include "core/eventwait.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QVariant>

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
    QObject *inputTarget = nullptr;
    QList<std::function<void()>> cancellers;
    std::function<void(const QString &)> longWaitListener;
    bool longWaitShown = false;
};

// The server engine's module carries its own copy of this library, so its waits would count in a
// state of their own, unseen by the program's timers, busy pointer and Cancel. The first copy to
// ask leaves its state on the application object, where the other copy finds it; both are built
// from this one source, so they agree on its layout.
WaitState &state()
{
    static WaitState waits;
    static WaitState *shared = nullptr; // found once the application object is there
    if (shared)
        return *shared;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return waits;
    static constexpr char key[] = "tivelmar.eventWaits";
    if (const QVariant found = app->property(key); found.isValid()) {
        shared = static_cast<WaitState *>(found.value<void *>());
    } else {
        app->setProperty(key, QVariant::fromValue(static_cast<void *>(&waits)));
        shared = &waits;
    }
    return *shared;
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
    if (std::exchange(state().longWaitShown, false) && state().longWaitListener)
        state().longWaitListener(QString());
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

EventWait::InputTo::InputTo(QObject *window)
    : m_previous(std::exchange(state().inputTarget, window))
{}

EventWait::InputTo::~InputTo()
{
    state().inputTarget = m_previous;
}

QObject *EventWait::inputTarget()
{
    return state().inputTarget;
}

EventWait::Cancellable::Cancellable(std::function<void()> stop)
{
    state().cancellers.append(std::move(stop));
}

EventWait::Cancellable::~Cancellable()
{
    state().cancellers.removeLast();
}

void EventWait::cancel()
{
    const QList<std::function<void()>> stops = state().cancellers;
    for (const auto &stop : stops)
        stop();
}

void EventWait::setLongWaitListener(std::function<void(const QString &)> listener)
{
    state().longWaitListener = std::move(listener);
}

void EventWait::noteLongWait(const QString &what)
{
    if (!active() || !state().longWaitListener)
        return;
    state().longWaitShown = true;
    state().longWaitListener(what);
}

} // namespace tivelmar
