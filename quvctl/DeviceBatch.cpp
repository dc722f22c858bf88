#include "quvctl/DeviceBatch.h"

#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "quvctl/Failure.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace quvctl {

struct DeviceBatch::Running {
    std::unique_ptr<devicelink::DeviceLink> link;
    std::unique_ptr<QObject> exchange; // declared after the link: destroyed first
    QHostAddress device;
    bool done = false;
};

DeviceBatch::DeviceBatch(const LinkOptions &options, int parallel)
    : m_router(options.settings), m_intervalMs(options.intervalMs), m_parallel(std::max(1, parallel))
{
}

DeviceBatch::~DeviceBatch()
{
    for (const auto &running : m_running)
        m_router.remove(running->device);
}

void DeviceBatch::open()
{
    try {
        m_router.open();
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text());
    }
}

void DeviceBatch::run(const std::vector<DeviceAddress> &devices, const Start &start)
{
    m_devices = &devices;
    m_start = &start;
    m_next = 0;
    startNext();
    if (!m_running.empty()) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    m_devices = nullptr;
    m_start = nullptr;
}

void DeviceBatch::startNext()
{
    while (m_next < m_devices->size() && int(m_running.size()) < m_parallel) {
        const size_t index = m_next++;
        const QHostAddress device = (*m_devices)[index].address;
        auto running = std::make_unique<Running>();
        Running *r = running.get();
        r->device = device;
        r->link = std::make_unique<devicelink::DeviceLink>(m_intervalMs, m_router.endpoint());
        r->link->setSelection([device] { return device; });
        m_router.add(device, *r->link);
        m_running.push_back(std::move(running));
        r->exchange = (*m_start)(index, *r->link, [this, r] { finished(r); });
    }
    if (m_running.empty() && m_loop)
        m_loop->quit();
}

void DeviceBatch::finished(Running *running)
{
    if (running->done)
        return;
    running->done = true;
    m_router.remove(running->device);
    // Called from within the link's own handling: it is released once that has returned.
    QTimer::singleShot(0, &m_router, [this, running] {
        const auto it = std::find_if(m_running.begin(), m_running.end(),
                                     [running](const auto &r) { return r.get() == running; });
        if (it != m_running.end())
            m_running.erase(it);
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

} // namespace quvctl
