#include "devicelink/LinkRouter.h"

#include "devicelink/DeviceLink.h"

namespace devicelink {

LinkRouter::LinkRouter(LinkSettings settings, QObject *parent)
    : QObject(parent), m_ownEndpoint(std::make_unique<Endpoint>(std::move(settings))), m_endpoint(m_ownEndpoint.get())
{
    takeDatagrams();
}

LinkRouter::LinkRouter(Endpoint &shared, QObject *parent)
    : QObject(parent), m_endpoint(&shared), m_previousHandler(shared.handler())
{
    takeDatagrams();
}

void LinkRouter::takeDatagrams()
{
    m_endpoint->setHandler([this](const QByteArray &datagram, const QHostAddress &sender, int interfaceIndex) {
        receive(datagram, sender, interfaceIndex);
    });
}

LinkRouter::~LinkRouter()
{
    if (m_ownEndpoint) {
        m_endpoint->setHandler({});
        m_endpoint->close();
    } else {
        m_endpoint->setHandler(std::move(m_previousHandler));
    }
}

void LinkRouter::open()
{
    m_endpoint->open();
}

quint32 LinkRouter::key(const QHostAddress &address, bool *ok)
{
    // An IPv4-mapped IPv6 sender counts as its IPv4 address.
    return address.toIPv4Address(ok);
}

void LinkRouter::add(const QHostAddress &device, DeviceLink &link)
{
    bool ok = false;
    const quint32 k = key(device, &ok);
    if (ok)
        m_links.insert(k, &link);
}

void LinkRouter::remove(const QHostAddress &device)
{
    bool ok = false;
    const quint32 k = key(device, &ok);
    if (ok)
        m_links.remove(k);
}

QList<QHostAddress> LinkRouter::strangersSince(qint64 count) const
{
    QList<QHostAddress> senders;
    // Numbers run on from 1 and the log keeps the last 64: after 70 strangers it holds 7 to 70,
    // and a count of 68 yields the senders of 69 and 70.
    for (const auto &[number, sender] : m_strangerLog)
        if (number > count && !senders.contains(sender))
            senders.append(sender);
    return senders;
}

void LinkRouter::receive(const QByteArray &datagram, const QHostAddress &sender, int interfaceIndex)
{
    bool ok = false;
    const quint32 k = key(sender, &ok);
    const auto it = ok ? m_links.constFind(k) : m_links.cend();
    // A copy: the link's handling may remove it from the table.
    const QPointer<DeviceLink> link = it != m_links.cend() ? *it : nullptr;
    // Null for an unregistered sender and also for a link destroyed without remove, since QPointer
    // clears itself.
    if (!link) {
        ++m_strangers;
        m_strangerLog.emplace_back(m_strangers, sender);
        if (m_strangerLog.size() > kStrangerLogSize)
            m_strangerLog.pop_front();
        return;
    }
    link->receive(datagram, sender, interfaceIndex);
}

} // namespace devicelink
