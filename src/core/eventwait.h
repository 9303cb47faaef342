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

private:
    bool m_counted;
};

} // namespace tivelmar
