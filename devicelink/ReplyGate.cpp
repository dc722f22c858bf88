#include "ReplyGate.h"

namespace devicelink {

ReplyGate::ReplyGate(int intervalMs, QObject *parent) : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    // Precise: the gate's intervals are short enough for coarse timers' 5 % to matter.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReplyGate::expired);
}

void ReplyGate::request()
{
    m_awaiting = true;
    start();
}

void ReplyGate::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void ReplyGate::restart()
{
    m_timer.stop();
    m_timer.start();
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

} // namespace devicelink
