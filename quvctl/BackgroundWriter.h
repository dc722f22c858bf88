#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

class QEventLoop;

namespace quvctl {

// Writes files safely (quv::writeFileSafely: a temporary file synced to disk, then
// renamed over the old one) on a thread of its own, one after the other in the order
// given, so that the disk's sync of one file overlaps the next device's exchange instead
// of holding up the event loop. Each result comes back on the thread that asked, through
// its event loop.
class BackgroundWriter : public QObject {
    Q_OBJECT
public:
    // Empty text: written; otherwise why not.
    using Done = std::function<void(const QString &errorText)>;

    BackgroundWriter();
    ~BackgroundWriter() override; // waits for the writes under way

    void write(const QString &fileName, const QByteArray &bytes, Done done);
    // Runs the event loop until every write asked for has reported.
    void waitForAll();

private:
    QThread m_thread;
    QObject *m_worker = nullptr; // lives in m_thread
    int m_pending = 0;
    QEventLoop *m_idle = nullptr; // while waitForAll runs
};

} // namespace quvctl
