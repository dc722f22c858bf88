#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

namespace devicelink {

// The reply gate of a window: awaitingReply() opens the interpretation of received
// datagrams; the inactivity timer closes it one interval after the last datagram.
class ReplyGate : public QObject {
    Q_OBJECT
public:
    explicit ReplyGate(int intervalMs, QObject *parent = nullptr);

    bool awaitingReply() const { return m_awaiting; }
    void setAwaitingReply(bool awaiting) { m_awaiting = awaiting; }

    // A request: replies are awaited and the timer starts.
    void request();
    // Starts a stopped timer with its full interval; a running one keeps the time it has
    // left (QTimer::start would restart it).
    void start();
    // Stops the timer and starts it with its full interval.
    void restart();
    void stop();
    // The expiry's own work: replies no longer awaited, timer stopped.
    void close();

    bool isRunning() const { return m_timer.isActive(); }
    int interval() const { return m_intervalMs; }
    // Milliseconds until the expiry, -1 when the timer is stopped.
    int remainingTime() const;
    // For tests that cannot wait whole seconds. A running timer starts again with it.
    void setInterval(int ms);

Q_SIGNALS:
    void expired();

private:
    void arm();
    void timerFired();

    // restart() comes with every datagram, a thousand times a second during a transfer:
    // it only moves the deadline. The system timer stays armed for the earlier deadline
    // and, when it fires before the present one, is armed again for the time left.
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    int m_intervalMs;
    bool m_awaiting = false;
};

} // namespace devicelink
