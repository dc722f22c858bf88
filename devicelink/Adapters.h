#pragma once

#include <QHostAddress>
#include <QString>
#include <functional>
#include <vector>

namespace devicelink {

// One address of an interface with the length of its network prefix.
struct InterfaceAddress {
    QHostAddress ip;
    int prefixLength = 0;
};

// What the system tells about one network interface (QNetworkInterface in the program,
// a table in tests).
struct NetworkInterface {
    QString name;  // as the user knows it ("Ethernet", "WLAN" on Windows; "eth0" on Linux)
    int index = 0; // the system's interface index
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    std::vector<InterfaceAddress> addresses; // of every protocol
};

using InterfaceSource = std::function<std::vector<NetworkInterface>()>;

// The interfaces of this computer as Qt lists them.
std::vector<NetworkInterface> systemInterfaces();

// A network adapter the search asks: an up interface with an IPv4 address that can carry
// a broadcast onto a local network.
struct Adapter {
    QString name;
    int index = 0;
    std::vector<InterfaceAddress> ipv4; // the first is the one named to the user

    QHostAddress address() const { return ipv4.empty() ? QHostAddress() : ipv4.front().ip; }
    int prefixLength() const { return ipv4.empty() ? 0 : ipv4.front().prefixLength; }
    // True when the address lies in the network of one of the adapter's addresses.
    bool reaches(const QHostAddress &address) const;
    // "lan (192.168.1.10)"
    QString label() const;
};

// The adapters a search goes out through, in the system's order: every up interface with
// an IPv4 address, except loopback (never asked) and point-to-point links (a VPN or a
// dial-up line: no local network behind them, and no broadcast).
std::vector<Adapter> searchAdapters(const std::vector<NetworkInterface> &interfaces);

// The network of an address for a prefix length, as text: "192.168.50.0/24".
QString networkText(const QHostAddress &address, int prefixLength);

} // namespace devicelink
