#include "quvsim/PreciseAlarm.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace quvsim {

PreciseAlarm::PreciseAlarm(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            // Reading clears the readiness; a read that finds nothing (the alarm was set
            // again meanwhile) leaves the alarm as it is.
            if (::read(m_fd, &expirations, sizeof expirations) == ssize_t(sizeof expirations))
                ring();
        });
        return;
    }
#endif
    // No timerfd: Qt's precise timer, which keeps whole milliseconds.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PreciseAlarm::ring);
}

PreciseAlarm::~PreciseAlarm()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
#endif
}

qint64 PreciseAlarm::nowNs()
{
#ifdef Q_OS_LINUX
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

void PreciseAlarm::setAt(qint64 dueNs)
{
    m_set = true;
    m_dueNs = dueNs;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        // An absolute time; one already passed expires at once. A zero time would disarm.
        const qint64 at = std::max<qint64>(dueNs, 1);
        itimerspec due{};
        due.it_value.tv_sec = time_t(at / 1000000000);
        due.it_value.tv_nsec = long(at % 1000000000);
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &due, nullptr);
        return;
    }
#endif
    const qint64 left = std::max<qint64>(0, dueNs - nowNs());
    m_timer->start(int(std::min<qint64>((left + 999999) / 1000000, std::numeric_limits<int>::max())));
}

void PreciseAlarm::cancel()
{
    m_set = false;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
        return;
    }
#endif
    m_timer->stop();
}

void PreciseAlarm::ring()
{
    if (!m_set)
        return;
    m_set = false;
    Q_EMIT rang();
}

} // namespace quvsim
