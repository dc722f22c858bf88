#include "devicelink/jobs/JobBatch.h"

#include "devicelink/DeviceLink.h"
#include "devicelink/jobs/DeviceJob.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace devicelink {

namespace {

// While transfers run, Windows does not send the machine to sleep for want of input (a
// long batch on battery): the thread asks for the system to stay on and clears the
// request at the end. The screen may still go dark, and the lid or the sleep button
// still send it to sleep. Linux has no such request short of a session manager's
// inhibitor over D-Bus, which a command line may not have: there nothing is done.
class StayAwake {
public:
    StayAwake()
    {
#ifdef Q_OS_WIN
        SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
#endif
    }
    ~StayAwake()
    {
#ifdef Q_OS_WIN
        SetThreadExecutionState(ES_CONTINUOUS);
#endif
    }
    StayAwake(const StayAwake &) = delete;
    StayAwake &operator=(const StayAwake &) = delete;
};

} // namespace

struct JobBatch::Running {
    DeviceJob *job = nullptr;
    std::unique_ptr<devicelink::DeviceLink> link;
    QMetaObject::Connection finished;
    QMetaObject::Connection listening;
    bool done = false;
    bool listens = false; // only listening out its gate: its place is free
};

JobBatch::JobBatch(const LinkOptions &options, int parallel)
    : m_router(options.settings), m_intervalMs(options.intervalMs), m_parallel(std::max(1, parallel))
{
}

JobBatch::JobBatch(Endpoint &shared, int intervalMs, int parallel)
    : m_router(shared), m_intervalMs(intervalMs), m_parallel(std::max(1, parallel))
{
}

JobBatch::~JobBatch()
{
    for (const auto &running : m_running) {
        QObject::disconnect(running->finished);
        QObject::disconnect(running->listening);
        m_router.remove(running->job->device().address);
        running->job->release();
    }
}

void JobBatch::open()
{
    m_router.open();
}

void JobBatch::run(const std::vector<DeviceJob *> &jobs)
{
    m_jobs = &jobs;
    m_next = 0;
    const StayAwake awake;
    startNext();
    if (!m_running.empty()) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    m_jobs = nullptr;
}

void JobBatch::startNext()
{
    if (!m_jobs)
        return;
    while (m_next < m_jobs->size() && exchanging() < m_parallel) {
        DeviceJob *job = (*m_jobs)[m_next++];
        const QHostAddress device = job->device().address;
        auto running = std::make_unique<Running>();
        Running *r = running.get();
        r->job = job;
        r->link = std::make_unique<devicelink::DeviceLink>(m_intervalMs, m_router.endpoint());
        r->link->setSelection([device] { return device; });
        m_router.add(device, *r->link);
        m_running.push_back(std::move(running));
        const qint64 strangersBefore = m_router.strangers();
        job->setOtherSenders([this, strangersBefore] { return m_router.strangersSince(strangersBefore); });
        r->finished = QObject::connect(job, &DeviceJob::finished, &m_router, [this, r] { finished(r); });
        // Beside other jobs, a job that listens out its gate leaves its place to the next
        // device at once (called from within the link's handling, the next one starts once
        // that has returned). One at a time, no other exchange runs that could take a
        // reply of its device, and the next one starts only when it has ended: it ends
        // now, unless it must listen out its gate, and then it keeps its place.
        r->listening = QObject::connect(job, &DeviceJob::listening, &m_router, [this, r] {
            if (m_parallel == 1) {
                if (!r->job->mustListenOut())
                    r->job->endListening();
                return;
            }
            r->listens = true;
            QTimer::singleShot(0, &m_router, [this] { startNext(); });
        });
        job->start(*r->link);
    }
    if (m_running.empty() && m_loop)
        m_loop->quit();
}

void JobBatch::cancel()
{
    if (!m_jobs)
        return;
    const std::vector<DeviceJob *> &jobs = *m_jobs;
    // No job starts any more; the running ones end, and with the last the loop quits.
    const size_t next = m_next;
    m_next = jobs.size();
    for (size_t i = next; i < jobs.size(); ++i)
        jobs[i]->cancel();
    // Through a copy: the end of each is handled later, when the list changes.
    std::vector<DeviceJob *> running;
    for (const auto &r : m_running)
        running.push_back(r->job);
    for (DeviceJob *job : running)
        job->cancel();
}

int JobBatch::exchanging() const
{
    return int(std::count_if(m_running.begin(), m_running.end(),
                             [](const auto &r) { return !r->listens && !r->done; }));
}

void JobBatch::finished(Running *running)
{
    if (running->done)
        return;
    running->done = true;
    m_router.remove(running->job->device().address);
    // Called from within the link's own handling: the link goes once that has returned.
    QTimer::singleShot(0, &m_router, [this, running] {
        const auto it = std::find_if(m_running.begin(), m_running.end(),
                                     [running](const auto &r) { return r.get() == running; });
        if (it != m_running.end()) {
            QObject::disconnect(running->finished);
            QObject::disconnect(running->listening);
            running->job->release();
            m_running.erase(it);
        }
        startNext();
    });
}

std::vector<DeviceAddress> withoutRepeats(const std::vector<DeviceAddress> &devices)
{
    std::vector<DeviceAddress> once;
    for (const DeviceAddress &d : devices)
        if (std::none_of(once.begin(), once.end(), [&](const DeviceAddress &o) { return o.address == d.address; }))
            once.push_back(d);
    return once;
}

} // namespace devicelink
