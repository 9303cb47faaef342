#pragma once

#include <QObject>
#include <functional>

namespace tivelmar {

/// A wait that lets the program's event loop run (a statement waiting for the server): while one
/// runs on the application's thread, what the loop starts (timers, queued calls) must not begin
/// work that reaches the waiting connection or opens a box inside the wait. The program has one
/// event loop, so the count of waits under way is the program's own.
class EventWait {
public:
    /// Marks a wait under way for as long as it lives (on the application's thread only).
    EventWait();
    ~EventWait();
    EventWait(const EventWait &) = delete;
    EventWait &operator=(const EventWait &) = delete;

    /// Whether a wait is under way on the application's thread.
    static bool active();
    /// Runs action now when no wait is under way, else once the last wait has ended (through the
    /// event loop, while context lives).
    static void whenDone(QObject *context, std::function<void()> action);

    /// While it lives, a wait lets the person's input reach window (and what it holds), and only
    /// it: the window of long work whose Cancel stops the wait (see cancel()).
    class InputTo {
    public:
        explicit InputTo(QObject *window);
        ~InputTo();
        InputTo(const InputTo &) = delete;
        InputTo &operator=(const InputTo &) = delete;

    private:
        QObject *m_previous;
    };
    /// The window input may reach during a wait; nullptr for none.
    static QObject *inputTarget();

    /// While it lives, cancel() runs stop (the statement under way asks the server to stop it).
    class Cancellable {
    public:
        explicit Cancellable(std::function<void()> stop);
        ~Cancellable();
        Cancellable(const Cancellable &) = delete;
        Cancellable &operator=(const Cancellable &) = delete;
    };
    /// Stops the work of the waits under way that can be stopped; nothing when none can.
    static void cancel();

    /// Told when a wait turns long (the server works on it: what says what waits) and, with an
    /// empty text, when the waits are over; the windows show it (a busy pointer). One listener.
    static void setLongWaitListener(std::function<void(const QString &)> listener);
    /// Says that the wait under way is long.
    static void noteLongWait(const QString &what);

private:
    bool m_counted;
};

} // namespace tivelmar
