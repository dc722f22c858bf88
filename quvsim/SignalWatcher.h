#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace quvsim {

// Turns SIGINT/SIGTERM and SIGUSR1 into Qt signals on the event loop, through a
// self-pipe: the handler only writes one byte. POSIX only; elsewhere install() does
// nothing and the process ends by the platform's default.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    bool install(QString *error);

Q_SIGNALS:
    void terminationRequested();
    void stateDumpRequested();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

// Raises the soft open-file limit to at least the given count where the hard limit
// allows; false with a message when it does not.
bool ensureOpenFileLimit(int needed, QString *error);

} // namespace quvsim
