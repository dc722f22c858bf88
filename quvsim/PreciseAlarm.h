#pragma once

#include <QObject>
#include <QtGlobal>

class QSocketNotifier;
class QTimer;

namespace quvsim {

// One alarm on the monotonic clock, to the nanosecond where the system allows it: on
// Linux a timerfd, whose readiness wakes the event loop at the time itself. Qt's own
// timers round every wait up to the next whole millisecond, so that a 5 ms wait comes up
// to a millisecond late and timers due within that millisecond fire together; a
// simulator of many units, each of which keeps its own time, must not add that.
// Elsewhere a precise QTimer stands in.
class PreciseAlarm : public QObject {
    Q_OBJECT
public:
    explicit PreciseAlarm(QObject *parent = nullptr);
    ~PreciseAlarm() override;

    // The clock the alarm keeps, in nanoseconds.
    static qint64 nowNs();

    // Rings once at dueNs (at once when that has passed), replacing the time set before.
    void setAt(qint64 dueNs);
    void cancel();
    bool isSet() const { return m_set; }
    qint64 dueNs() const { return m_dueNs; }

Q_SIGNALS:
    void rang();

private:
    void ring();

    bool m_set = false;
    qint64 m_dueNs = 0;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace quvsim
