#include "toolkit/ttimer.h"

#include "core/errors.h"
#include "core/eventwait.h"

namespace tivelmar {

TTimer::TTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::CoarseTimer);
    // A tick while a statement waits for the server is left out (the next one comes in its time):
    // its handler would reach the waiting connection.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!EventWait::active())
            emit OnTimer();
    });
}

void TTimer::setInterval(int milliseconds)
{
    m_timer.setInterval(milliseconds);
    update();
}

void TTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void TTimer::eventBound(const QByteArray &event)
{
    if (event == "OnTimer") {
        m_bound = true;
        update();
    }
}

void TTimer::update()
{
    if (!(m_bound && m_enabled && m_timer.interval() > 0)) {
        m_timer.stop();
        return;
    }
    m_timer.start();
    if (!m_timer.isActive())
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
}

} // namespace tivelmar
