#pragma once

#include <QObject>
#include <QString>
#include <QMutex>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEventLoop;

namespace site {

// Runs work on files (a backup's staged writes, its manifest) on a thread of its own, one
// after the other in the order given, so that the disk's sync of one file overlaps the
// next device's exchange instead of holding up the event loop. Each result comes back on
// the thread that asked, through its event loop.
class BackgroundWriter : public QObject {
    Q_OBJECT
public:
    // Empty text: written and read back; otherwise why not.
    using Done = std::function<void(const QString &errorText)>;

    // A write that has not reported after so long is given up (a medium that hangs).
    static constexpr int kWaitMs = 30000;

    BackgroundWriter();
    // Waits for the write under way, at most kWaitMs; a thread still stuck in the system
    // then is left to end with the program.
    ~BackgroundWriter() override;

    // Work on the files, in the queue: its text (empty: done) or what it threw (a
    // quv::Error's text) is reported.
    void run(std::function<QString()> work, Done done);
    // Runs the event loop until every write asked for has reported, or no write has
    // reported for waitMs: each write still outstanding then reports that it did not end.
    void waitForAll(int waitMs = kWaitMs);

private:
    // Where the thread posts its reports: this writer while it lives.
    struct Receiver {
        QMutex mutex;
        BackgroundWriter *writer = nullptr;
    };

    void reported(int number, const QString &errorText);

    QThread *m_thread; // deleted unless a write is stuck in the system
    QObject *m_worker = nullptr; // lives in m_thread
    std::vector<std::pair<int, Done>> m_waiting; // by number, until reported
    int m_nextNumber = 0;
    std::shared_ptr<Receiver> m_receiver;
    QEventLoop *m_idle = nullptr; // while waitForAll runs
};

} // namespace site
