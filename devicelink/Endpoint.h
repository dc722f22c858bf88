#pragma once

#include "devicelink/Adapters.h"
#include "devicelink/NeighbourTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QNetworkDatagram>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

class QUdpSocket;

namespace devicelink {

// The adapter a datagram leaves through: the system's interface index and this computer's
// address on it, which the datagram carries as its source.
struct Route {
    int interfaceIndex = 0;
    QHostAddress source;
};

// The routes by device address (the IPv4 address as a number), see Endpoint::setRoute.
using RouteTable = QHash<quint32, Route>;

// Where the endpoint listens and sends. The programs use the defaults; tests give a
// free local port, the fake device's port and a loopback "broadcast" address.
struct LinkSettings {
    quint16 port = 5044;       // local port bound on 0.0.0.0
    quint16 devicePort = 5044; // destination port of every datagram
    QHostAddress broadcastAddress = QHostAddress(QHostAddress::Broadcast);
    // The interfaces a search may go out through. Unset: this computer's, when the
    // broadcast address is the limited broadcast; none otherwise (the broadcast address
    // then picks its network itself, and the search goes out once without an adapter).
    InterfaceSource interfaces = {};
    // Where the endpoint keeps its routes. Unset: a table of its own. A table given here
    // is shared by every endpoint made with these settings, so that the routes a search
    // set hold for the exchanges another endpoint makes after it.
    std::shared_ptr<RouteTable> routes = {};
    // Where a search looks up its units' hardware addresses. Unset: this computer's
    // neighbour table.
    NeighbourSource neighbours = {};
};

// The window's UDP endpoint: bound to 0.0.0.0 exclusively, broadcast permitted.
// Received datagrams are handed to the handler on the UI thread one at a time, each
// handled to its end (a modal box included) before the next is read.
class Endpoint : public QObject {
    Q_OBJECT
public:
    // interfaceIndex: the system's index of the interface the datagram came in on, 0 when
    // the system did not tell.
    using Handler = std::function<void(const QByteArray &datagram, const QHostAddress &sender, int interfaceIndex)>;

    static constexpr int kMaxDatagramSize = 8192;
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

    explicit Endpoint(LinkSettings settings = {}, QObject *parent = nullptr);
    ~Endpoint() override;

    // Binds the port; raises "Socket konnte nicht gebunden werden. Adresse und Port
    // werden bereits benutzt." when another socket holds it, "Socket-Fehler # <n>" with
    // the system's error number and text when the system refuses it otherwise.
    void open();
    bool isOpen() const;
    void close();
    quint16 localPort() const;

    // An error raised by the handler ends that datagram's handling silently.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const Handler &handler() const { return m_handler; }

    const LinkSettings &settings() const { return m_settings; }

    // All three send from the endpoint's socket to the device port, opening the endpoint
    // first if it is not open. A destination that is no IPv4 address (none selected)
    // raises "Ungültige Zieladresse". A datagram to a device with a route leaves through
    // the route's adapter, any other as the routing table says.
    void sendKeyword(const QHostAddress &to, QByteArrayView keyword);
    void sendPacket(const QHostAddress &to, const uchar *buffer, int count);
    // The keyword to the broadcast address (255.255.255.255 unless a test says otherwise),
    // through the given adapter, or as the routing table says when it is null.
    void broadcastKeyword(QByteArrayView keyword, const Route *via = nullptr);

    // From now on every datagram to the device leaves through the route's adapter, also
    // when the device's address lies in no network of that adapter.
    void setRoute(const QHostAddress &device, const Route &route);
    const Route *routeTo(const QHostAddress &device) const;
    void clearRoutes() { m_routes->clear(); }

    // Whether the datagram being handled now came in before the last datagram this
    // endpoint sent to the address left: a reply that cannot answer that send (a copy of
    // an earlier reply, a reply to an earlier request). Outside a handler: false.
    //
    // Each send first takes what is already waiting in the socket and queues it, marked as
    // come before that send; the queue is handled before the socket is read again. So a
    // datagram's place among the sends is known to the send, on every system, without
    // receive timestamps: Linux gives them (SO_TIMESTAMP), Windows only through WSARecvMsg
    // after SIO_TIMESTAMPING, "if available" and with a system-wide setting besides, and Qt
    // passes neither on, so the endpoint would need a receive path of its own. A datagram
    // that comes in between the taking and the send itself counts as after it.
    bool arrivedBeforeLastSendTo(const QHostAddress &address) const;

private:
    struct Queued {
        QNetworkDatagram datagram;
        quint64 sendsBefore = 0;
    };
    void drain();
    void handle(const QNetworkDatagram &datagram, quint64 sendsBefore);
    void takeWaiting();
    void send(const QHostAddress &to, const QByteArray &payload, const Route *via);

    LinkSettings m_settings;
    QUdpSocket *m_socket = nullptr;
    Handler m_handler;
    bool m_draining = false;
    bool m_resting = false; // between two batches of a burst
    std::shared_ptr<RouteTable> m_routes;
    // The sends so far, the number of the last send to each address, and the datagrams
    // taken from the socket at a send with the number of sends before them.
    quint64 m_sends = 0;
    QHash<quint32, quint64> m_lastSend;
    std::deque<Queued> m_queued;
    bool m_handling = false;
    quint64 m_handlingSendsBefore = 0;
};

} // namespace devicelink
