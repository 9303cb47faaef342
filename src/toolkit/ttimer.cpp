#include "toolkit/ttimer.h"

#include "core/errors.h"

namespace tivelmar {

TTimer::TTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TTimer::OnTimer);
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
