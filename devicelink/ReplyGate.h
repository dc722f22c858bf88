#pragma once

#include <QObject>
#include <QTimer>

namespace devicelink {

// The reply gate of a window: AwaitingReply opens the interpretation of received
// datagrams; the inactivity timer closes it one interval after the last datagram.
class ReplyGate : public QObject {
    Q_OBJECT
public:
    explicit ReplyGate(int intervalMs, QObject *parent = nullptr);

    bool AwaitingReply() const { return m_awaiting; }
    void setAwaitingReply(bool awaiting) { m_awaiting = awaiting; }

    // A request: AwaitingReply becomes true and the timer starts.
    void request();
    // Starts a stopped timer with its full interval; a running one keeps the time it has
    // left (QTimer::start would restart it).
    void start();
    // Stops the timer and starts it with its full interval.
    void restart();
    void stop();
    // The expiry's own work: AwaitingReply false, timer stopped.
    void close();

    bool isRunning() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }
    int remainingTime() const { return m_timer.remainingTime(); }
    // For tests that cannot wait whole seconds.
    void setInterval(int ms) { m_timer.setInterval(ms); }

Q_SIGNALS:
    void expired();

private:
    QTimer m_timer;
    bool m_awaiting = false;
};

} // namespace devicelink
