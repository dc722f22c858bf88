#include "devicelink/Adapters.h"

#include <QNetworkInterface>

namespace devicelink {

std::vector<NetworkInterface> systemInterfaces()
{
    std::vector<NetworkInterface> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        NetworkInterface n;
        n.name = iface.humanReadableName();
        // On Windows Qt 6.4 gives the adapter's IPv6 index where it has one, else its IPv4
        // index; since Vista both are the one index of the interface, the number that
        // IP_PKTINFO reports on receive and that IN_PKTINFO and IP_UNICAST_IF take.
        n.index = iface.index();
        const auto flags = iface.flags();
        n.up = flags.testFlag(QNetworkInterface::IsUp);
        n.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) || iface.type() == QNetworkInterface::Loopback;
        n.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            n.addresses.push_back({entry.ip(), entry.prefixLength()});
        out.push_back(std::move(n));
    }
    return out;
}

bool Adapter::reaches(const QHostAddress &address) const
{
    for (const InterfaceAddress &a : ipv4) {
        if (address.isInSubnet(a.ip, a.prefixLength))
            return true;
    }
    return false;
}

QString Adapter::label() const
{
    return QStringLiteral("%1 (%2)").arg(name, address().toString());
}

std::vector<Adapter> searchAdapters(const std::vector<NetworkInterface> &interfaces)
{
    std::vector<Adapter> out;
    for (const NetworkInterface &n : interfaces) {
        if (!n.up || n.loopback || n.pointToPoint || n.index <= 0)
            continue;
        Adapter adapter{n.name, n.index, {}};
        for (const InterfaceAddress &a : n.addresses) {
            if (a.ip.protocol() == QAbstractSocket::IPv4Protocol)
                adapter.ipv4.push_back(a);
        }
        if (!adapter.ipv4.empty())
            out.push_back(std::move(adapter));
    }
    return out;
}

QString networkText(const QHostAddress &address, int prefixLength)
{
    const int bits = qBound(0, prefixLength, 32);
    const quint32 mask = bits == 0 ? 0u : ~quint32(0) << (32 - bits);
    return QStringLiteral("%1/%2").arg(QHostAddress(address.toIPv4Address() & mask).toString()).arg(bits);
}

} // namespace devicelink
