#include "devicelink/ReplyGate.h"

#include <algorithm>

namespace devicelink {

ReplyGate::ReplyGate(int intervalMs, QObject *parent) : QObject(parent), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    // Precise: the gate's intervals are short enough for coarse timers' 5 % to matter.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReplyGate::timerFired);
}

void ReplyGate::request()
{
    m_awaiting = true;
    start();
}

void ReplyGate::start()
{
    if (!m_timer.isActive())
        arm();
}

void ReplyGate::restart()
{
    if (m_timer.isActive())
        m_deadline = QDeadlineTimer(m_intervalMs, Qt::PreciseTimer);
    else
        arm();
}

void ReplyGate::stop()
{
    m_timer.stop();
}

void ReplyGate::close()
{
    m_awaiting = false;
    m_timer.stop();
}

int ReplyGate::remainingTime() const
{
    if (!m_timer.isActive())
        return -1;
    return int(std::max<qint64>(0, m_deadline.remainingTime()));
}

void ReplyGate::setInterval(int ms)
{
    m_intervalMs = ms;
    if (m_timer.isActive())
        arm();
}

void ReplyGate::arm()
{
    m_deadline = QDeadlineTimer(m_intervalMs, Qt::PreciseTimer);
    m_timer.start(m_intervalMs);
}

void ReplyGate::timerFired()
{
    const qint64 left = m_deadline.remainingTime();
    if (left > 0) {
        // Restarted since the timer was armed: wait out the rest.
        m_timer.start(int(left));
        return;
    }
    // Like a repeating timer: an expiry that does not close the gate comes again one
    // interval later.
    arm();
    Q_EMIT expired();
}

} // namespace devicelink
