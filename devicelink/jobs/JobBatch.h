#pragma once

#include "devicelink/LinkRouter.h"
#include "devicelink/jobs/DeviceAddress.h"
#include "devicelink/jobs/LinkOptions.h"

#include <memory>
#include <vector>

class QEventLoop;

namespace devicelink {

class DeviceJob;

// Up to so many jobs run at once, so that a site network is not flooded.
inline constexpr int kMaxParallel = 32;

// Runs device jobs, up to a number of them at once, all on one endpoint: each job gets a
// device link of its own (its own reply gate) on the router, which hands it the datagrams
// from its device's address and no others. A job that fails fails alone; the next job
// takes its place. One device is a batch of one.
//
// A job whose exchange is complete listens out its gate (DeviceJob::listening), where a
// second reply or one acknowledgement too many would still be taken. With several jobs
// at once it leaves its place to the next device meanwhile, so that listening costs one
// gate interval at the end of the run, not one per device. One at a time, nothing else
// runs that a reply could reach: a job ends at once, except one that must listen out its
// gate (a firmware update), which holds its place until its gate has closed.
class JobBatch {
public:
    JobBatch(const LinkOptions &options, int parallel);
    // A batch on an endpoint another link owns (a window's own, bound to the port): its
    // datagrams are the batch's while the batch lives (see LinkRouter).
    JobBatch(Endpoint &shared, int intervalMs, int parallel);
    ~JobBatch();

    // Binds the port; raises quv::Error with the system's text when it is taken. Without
    // it the first send binds.
    void open();
    // Starts the jobs in the order given and returns when every one has finished. The
    // devices of jobs that may run at once must differ from one another. Meanwhile Windows
    // is kept from sleeping for want of input; on Linux nothing holds sleep off.
    void run(const std::vector<DeviceJob *> &jobs);
    // Ends the run (a window closing, Ctrl+C): every job not finished is cancelled (see
    // DeviceJob::cancel), those not started yet too, nothing more is sent, and run()
    // returns once the running jobs' links are released. Called from within the run
    // (a signal handler, a button); outside a run it does nothing.
    void cancel();

private:
    struct Running;

    void startNext();
    int exchanging() const; // running jobs that are not only listening out their gate
    void finished(Running *running);

    LinkRouter m_router;
    int m_intervalMs;
    int m_parallel;
    const std::vector<DeviceJob *> *m_jobs = nullptr;
    size_t m_next = 0;
    std::vector<std::unique_ptr<Running>> m_running;
    QEventLoop *m_loop = nullptr;
};

// Every address once, in the order first given.
std::vector<DeviceAddress> withoutRepeats(const std::vector<DeviceAddress> &devices);

} // namespace devicelink
