#pragma once

#include "benchrun.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace tivelmar::bench {

/// A real X server of the benchmark's own (Xvfb on a free display), and the time from starting a
/// program on it to the first paint of its first window, as the X server sees the program's
/// pixels arrive (the Damage extension): the program is run as shipped, nothing linked into it.
class FirstPaintTimer {
public:
    /// Starts Xvfb; valid() is false when it cannot be started.
    FirstPaintTimer();
    ~FirstPaintTimer();
    FirstPaintTimer(const FirstPaintTimer &) = delete;
    FirstPaintTimer &operator=(const FirstPaintTimer &) = delete;

    bool valid() const;
    QString display() const { return m_display; }
    /// Starts the program on the display, waits for its first window's first paint and kills it:
    /// seconds from the start to that paint and the program's peak memory (seconds -1 when it
    /// ended or did not paint within a minute).
    ChildRun run(const QString &program, const QStringList &arguments);

private:
    struct X;
    QString m_display;
    qint64 m_server = 0; // Xvfb's process id
    std::unique_ptr<X> m_x;
};

} // namespace tivelmar::bench
