#pragma once

#include "devicelink/LinkRouter.h"
#include "quvctl/CommandLink.h"
#include "quvctl/DeviceAddress.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace devicelink {
class DeviceLink;
}

namespace quvctl {

// Up to so many exchanges run at once, so that a site network is not flooded.
inline constexpr int kMaxParallel = 32;

// Runs one exchange per device, up to a number of them at once, all on one endpoint: each
// device has a device link of its own (its own reply gate and quiet timeout) on the
// router, which hands it the datagrams from its address. A device whose exchange fails
// fails alone; the next device takes its place.
class DeviceBatch {
public:
    // Starts the exchange of devices[index] on its link and returns what carries it out
    // (an exchange, a session), destroyed before the link. The exchange calls finish()
    // once, when it is done or has failed (also from within a reply or the gate closing).
    using Start = std::function<std::unique_ptr<QObject>(size_t index, devicelink::DeviceLink &link,
                                                         const std::function<void()> &finish)>;

    DeviceBatch(const LinkOptions &options, int parallel);
    ~DeviceBatch();

    // Binds the port; a network Failure when it is taken.
    void open();
    // Runs every device's exchange and returns when all have finished. The devices must
    // differ from one another.
    void run(const std::vector<DeviceAddress> &devices, const Start &start);

private:
    struct Running;

    void startNext();
    void finished(Running *running);

    devicelink::LinkRouter m_router;
    int m_intervalMs;
    int m_parallel;
    const std::vector<DeviceAddress> *m_devices = nullptr;
    const Start *m_start = nullptr;
    size_t m_next = 0;
    std::vector<std::unique_ptr<Running>> m_running;
    class QEventLoop *m_loop = nullptr;
};

// Every address once, in the order first given.
std::vector<DeviceAddress> withoutRepeats(const std::vector<DeviceAddress> &devices);

} // namespace quvctl
