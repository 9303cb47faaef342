#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace tivelmar {

class SqliteConnection;

/// SQLite's integrity check of one table file, run on a thread and a read-only connection of its
/// own, so that opening the file never waits for it: first the quick check, which reads every
/// page once and finds what a failing disk or a torn copy does to the pages, then, on a file it
/// finds sound, the full check, which also compares every index with its table (the verdict of
/// the database tool's check). The verdict is "" for a sound file, else what was found. Destroying
/// the check interrupts it and waits for its thread, which ends at once.
class BackgroundCheck {
public:
    /// Starts the check of the file at path. finished is called on the check's thread when the
    /// verdict is in (never after a cancel). holdUntilAsked keeps the check from starting until
    /// wait() asks for it (for tests that write while the check is still running).
    BackgroundCheck(const QString &path, std::function<void()> finished, bool holdUntilAsked = false);
    ~BackgroundCheck();
    BackgroundCheck(const BackgroundCheck &) = delete;
    BackgroundCheck &operator=(const BackgroundCheck &) = delete;

    /// The verdict, if it is in; never waits.
    std::optional<QString> verdict() const;
    /// Waits at most bound for the verdict; std::nullopt when it is not in by then.
    std::optional<QString> wait(std::chrono::milliseconds bound);

private:
    void run(const QString &path);
    QString check(const QString &path);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    SqliteConnection *m_connection = nullptr; // the check's own, while it runs (guarded by m_mutex)
    bool m_holding = false;
    bool m_cancelled = false;
    std::stop_source m_cancel; // also ends a wait for another program's lock
    std::optional<QString> m_verdict;
    std::function<void()> m_finished;
    bool m_ended = false; // the thread has nothing left to do (guarded by m_mutex)
    std::thread m_thread; // last: started when the rest is set
};

} // namespace tivelmar
