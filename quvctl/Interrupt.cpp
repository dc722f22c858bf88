#include "quvctl/Interrupt.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quvctl {

#ifdef Q_OS_WIN

namespace {

// The scope that takes the next control event, guarded against the handler's thread.
std::mutex g_mutex;
std::condition_variable g_ended;
InterruptScope *g_scope = nullptr;
bool g_taken = false;

// Called before the console's own handler (registered later, asked first). The first
// event within a scope is taken: the call is queued to the event loop and, for Ctrl+C and
// Ctrl+Break, the program goes on. A closed window, a log-off or a shutdown ends the
// program when the handler returns: it waits a few seconds for the cancelled run, then
// lets the console's handler give the console back. Every later event goes on as without
// this handler.
BOOL WINAPI onControl(DWORD type)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_scope || g_taken)
        return FALSE;
    g_taken = true;
    QMetaObject::invokeMethod(g_scope, "interrupted", Qt::QueuedConnection);
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT)
        return TRUE;
    g_ended.wait_for(lock, std::chrono::seconds(4), [] { return g_scope == nullptr; });
    return FALSE;
}

} // namespace

InterruptScope::InterruptScope(std::function<void()> onInterrupt) : m_onInterrupt(std::move(onInterrupt))
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_scope = this;
        g_taken = false;
    }
    SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptScope::~InterruptScope()
{
    SetConsoleCtrlHandler(onControl, FALSE);
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_scope = nullptr;
    }
    g_ended.notify_all();
}

#else

namespace {

// The pipe lives as long as the program: a signal may come while a scope ends.
int g_pipe[2] = {-1, -1};
struct sigaction g_before[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

extern "C" void onSignal(int)
{
    const int saved = errno;
    // The next one ends the program as it would have (sigaction is async-signal-safe).
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &g_before[i], nullptr);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void drainPipe()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

InterruptScope::InterruptScope(std::function<void()> onInterrupt) : m_onInterrupt(std::move(onInterrupt))
{
    if (g_pipe[0] < 0) {
        if (::pipe(g_pipe) != 0)
            return; // no pipe: Ctrl+C keeps its default action
        for (const int fd : g_pipe) {
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    drainPipe();
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        drainPipe();
        interrupted();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        ::sigaction(kSignals[i], &action, &g_before[i]);
        // A signal the program was started to ignore (nohup, "&" in a script) stays ignored.
        if (g_before[i].sa_handler == SIG_IGN)
            ::sigaction(kSignals[i], &g_before[i], nullptr);
    }
}

InterruptScope::~InterruptScope()
{
    if (!m_notifier)
        return;
    // After a first signal the handler has given the actions back already.
    if (!m_called) {
        for (int i = 0; i < 2; ++i) {
            struct sigaction now;
            ::sigaction(kSignals[i], nullptr, &now);
            if (now.sa_handler == onSignal)
                ::sigaction(kSignals[i], &g_before[i], nullptr);
        }
    }
    drainPipe();
}

#endif

void InterruptScope::interrupted()
{
    if (m_called)
        return;
    m_called = true;
    if (m_onInterrupt)
        m_onInterrupt();
}

QString interruptHelp(const QString &kept)
{
    QString text = QStringLiteral("Strg+C (unter Windows auch Strg+Pause oder das Schließen des Fensters) bricht die "
                                  "laufenden Geräte ab: an keines wird mehr gesendet, jedes abgeschnittene und jedes "
                                  "noch wartende hat seine Zeile mit \"abgebrochen\", dann folgt die Zusammenfassung, "
                                  "und quvctl endet mit 1.");
    if (!kept.isEmpty())
        text += QLatin1Char(' ') + kept;
    text += QStringLiteral(" Ein zweites Strg+C beendet das Programm sofort, ebenso eines während der Suche.");
    // As wide as the help's other paragraphs.
    QString wrapped;
    qsizetype lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (lineLength > 0 && lineLength + 1 + word.size() > 90) {
            wrapped += QLatin1Char('\n');
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += QLatin1Char(' ');
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
    }
    return wrapped + QLatin1Char('\n');
}

void runInterruptible(devicelink::JobBatch &batch, const std::vector<devicelink::DeviceJob *> &jobs)
{
    const InterruptScope interrupt([&batch] { batch.cancel(); });
    batch.run(jobs);
}

} // namespace quvctl
