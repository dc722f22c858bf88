#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <vector>

namespace devicelink {

// One resolved entry of the system's neighbour table (ARP): which hardware address an
// IPv4 address on an interface has. Entries still being resolved or found unreachable are
// left out.
struct Neighbour {
    QHostAddress ip;
    int interfaceIndex = 0;  // the system's interface index; 0 when not known
    QString hardwareAddress; // as UnitIdentity keeps it
};

using NeighbourSource = std::function<std::vector<Neighbour>()>;

// This computer's neighbour table: /proc/net/arp on Linux, GetIpNetTable2 on Windows;
// empty where neither can be read.
std::vector<Neighbour> systemNeighbours();

// The entries of /proc/net/arp's text; a line that does not parse is skipped. interfaceIndex
// turns a device name into its index (0 when it has none).
std::vector<Neighbour> parseProcNetArp(QByteArrayView text, const std::function<int(const QString &)> &interfaceIndex);

// The hardware address of ip in the table, on the interface with the index when it is not
// 0; empty when there is none, or when entries on several interfaces disagree and none
// is named.
QString hardwareAddressOf(const std::vector<Neighbour> &table, const QHostAddress &ip, int interfaceIndex);

} // namespace devicelink
