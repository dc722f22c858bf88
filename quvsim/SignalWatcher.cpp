#include "quvsim/SignalWatcher.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quvsim {

#ifdef Q_OS_UNIX
namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace
#endif

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent) {}

SignalWatcher::~SignalWatcher() = default;

bool SignalWatcher::install(QString *error)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) {
        if (error)
            *error = QStringLiteral("socketpair: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::readPipe);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGUSR1}) {
        if (::sigaction(number, &action, nullptr) != 0) {
            if (error)
                *error = QStringLiteral("sigaction: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
#else
    Q_UNUSED(error);
#endif
    return true;
}

void SignalWatcher::readPipe()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    ssize_t n;
    while ((n = ::read(g_pipe[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == SIGUSR1)
                Q_EMIT stateDumpRequested();
            else
                Q_EMIT terminationRequested();
        }
    }
#endif
}

bool ensureOpenFileLimit(int needed, QString *error)
{
#ifdef Q_OS_UNIX
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= rlim_t(needed))
        return true;
    if (limit.rlim_cur == RLIM_INFINITY)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(needed)) {
        if (error)
            *error = QStringLiteral("%1 files must be open at once but the hard limit is %2; raise it (ulimit -Hn)")
                         .arg(needed)
                         .arg(qulonglong(limit.rlim_max));
        return false;
    }
    limit.rlim_cur = rlim_t(needed);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        if (error)
            *error = QStringLiteral("cannot raise the open-file limit to %1: %2")
                         .arg(needed)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
#else
    Q_UNUSED(needed);
    Q_UNUSED(error);
#endif
    return true;
}

} // namespace quvsim
