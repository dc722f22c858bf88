#pragma once

#include <QHostAddress>
#include <QHostInfo>
#include <QString>
#include <functional>
#include <memory>

class QUdpSocket;

namespace quvdirect {

// Sends text commands, one datagram each, to the target device's direct control port.
// Nothing is ever received, awaited or repeated. Every failure raises quv::Error.
class CommandSender {
public:
    // Looks a host name up; QHostInfo::fromName in the program.
    using Resolver = std::function<QHostInfo(const QString &name)>;

    static constexpr quint16 kDirectPort = 5047;
    static QString initialTargetHost() { return QStringLiteral("192.168.50.209"); }

    // The port and the resolver are replaced by tests only.
    explicit CommandSender(quint16 port = kDirectPort, Resolver resolver = Resolver());
    ~CommandSender();
    CommandSender(const CommandSender &) = delete;
    CommandSender &operator=(const CommandSender &) = delete;

    // Resolves the target afresh, opens the socket if none is open and sends the text.
    void sendCommand(const QString &text);

    // Closes the socket, takes the text unchanged as the new target and opens a new
    // socket. Sends and resolves nothing: a bad text shows at the next send.
    void setTargetHost(const QString &text);

    // Every later command leaves through the interface with this system index, from this
    // source address (see quv::sendDatagramVia), whatever adapter the routing table would
    // pick; index 0 leaves it to the routing table again.
    void setRoute(int interfaceIndex, const QHostAddress &source);

    const QString &targetHost() const { return m_targetHost; }
    quint16 port() const { return m_port; }
    bool hasSocket() const { return m_socket != nullptr; }

    // The destination a target host text stands for. "LOCALHOST" in any case is
    // 127.0.0.1; a dotted quad is read with decimal groups and looked up nowhere; a text
    // of digits and dots that is not one is refused, since resolvers read "192.168.1" or
    // "010" in forms nobody means; anything else is a host name whose first IPv4 address
    // is taken.
    static QHostAddress resolveTarget(const QString &hostText, const Resolver &resolver);

private:
    void openSocket();

    QString m_targetHost;
    quint16 m_port;
    Resolver m_resolver;
    std::unique_ptr<QUdpSocket> m_socket;
    int m_routeIndex = 0;
    QHostAddress m_routeSource;
};

} // namespace quvdirect
