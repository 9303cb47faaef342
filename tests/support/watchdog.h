#pragma once

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tivelmar::test {

/// Ends the test program with a message when what it guards does not return in time: a hang
/// blocks the thread that would notice it, so another thread watches.
class Watchdog {
public:
    Watchdog(const char *what, int seconds)
        : m_thread([this, what, seconds] {
            std::unique_lock lock(m_mutex);
            if (!m_disarmed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
                qFatal("Hung for %d s: %s", seconds, what);
        })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_disarmed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace tivelmar::test
