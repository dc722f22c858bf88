#pragma once

#include "devicelink/jobs/JobBatch.h"

#include <QObject>
#include <functional>
#include <vector>

class QSocketNotifier;

namespace quvctl {

// While it lives, the first Ctrl+C (SIGINT or SIGTERM; on Windows Ctrl+C, Ctrl+Break or
// the console window closing) does not end the program: the given function is called in
// the event loop instead (it cancels the running batch, whose units then end
// "abgebrochen" and have their lines). From then on the next Ctrl+C ends the program at
// once, as it would have without this. Outside its life Ctrl+C keeps its default action.
// One at a time, on the thread of the event loop.
//
// On Linux the signal handler only writes a byte to a pipe, whose read end a socket
// notifier watches; on Windows the console's control handler (a thread of its own)
// queues the call to the event loop's thread. A window closed gives the program a few
// seconds: the handler waits for the cancelled run to end, within them.
class InterruptScope : public QObject {
    Q_OBJECT
public:
    explicit InterruptScope(std::function<void()> onInterrupt);
    ~InterruptScope() override;
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

private:
    Q_INVOKABLE void interrupted();

    std::function<void()> m_onInterrupt;
    bool m_called = false;
    QSocketNotifier *m_notifier = nullptr;
};

// Runs the batch as JobBatch::run does; the first Ctrl+C meanwhile cancels it.
void runInterruptible(devicelink::JobBatch &batch, const std::vector<devicelink::DeviceJob *> &jobs);

// The help paragraph on Ctrl+C, for the commands that run batches, with its line end;
// `kept` says what a unit cut off keeps (one sentence, may be empty).
QString interruptHelp(const QString &kept);

} // namespace quvctl
