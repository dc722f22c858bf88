#include "devicelink/Endpoint.h"

#include "common/Error.h"
#include "devicelink/Keywords.h"
#include "common/UdpSend.h"
#include "common/UdpSocket.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>
#include <memory>

namespace devicelink {

namespace {
// Datagrams handled per readyRead before the event loop gets a turn, so that a flood
// cannot freeze the window.
constexpr int kBatch = 256;
// Datagrams a send takes from the socket at most; beyond them (a flood) the rest counts
// as come after the send.
constexpr size_t kMostQueued = 1024;
} // namespace

Endpoint::Endpoint(LinkSettings settings, QObject *parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_routes(m_settings.routes ? m_settings.routes : std::make_shared<RouteTable>())
{
}

Endpoint::~Endpoint() = default;

bool Endpoint::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

quint16 Endpoint::localPort() const
{
    return isOpen() ? m_socket->localPort() : 0;
}

void Endpoint::open()
{
    if (isOpen())
        return;
    close();
    auto socket = std::make_unique<QUdpSocket>(this);
    // Datagrams on the local network go through no proxy; this also spares the system
    // proxy lookup at start.
    socket->setProxy(QNetworkProxy::NoProxy);
    // Shared with no other socket: a second program must fail to bind, on Windows too.
    // The bind reports the system's error number, which Qt's own bind does not keep.
    quv::bindUdpSocket(*socket, QHostAddress(QHostAddress::AnyIPv4), m_settings.port);
    // Many devices answer one search at once: make room for the burst.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(kReceiveBufferBytes));
    quv::setBroadcastPermission(*socket, true);
    // Each datagram tells the interface it came in on: the adapter a device answered through.
    quv::receivePacketInformation(*socket);
    connect(socket.get(), &QUdpSocket::readyRead, this, &Endpoint::drain);
    m_socket = socket.release();
}

void Endpoint::close()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->close();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_queued.clear();
}

void Endpoint::drain()
{
    // One datagram at a time: a handler that runs a modal loop sees no further datagram
    // until it returns; the outer loop then goes on reading.
    if (m_draining || m_resting)
        return;
    m_draining = true;
    QPointer<Endpoint> self(this);
    int handled = 0;
    while (self && m_socket) {
        if (handled == kBatch) {
            // The loop's turn: until the posted continuation runs, read notifications are
            // not answered with a read. Unread, they stop coming (Qt re-arms them only on a
            // read), so on Windows, where they are window messages queued ahead of Qt's
            // posted events, what was posted meanwhile runs before the next batch.
            m_resting = true;
            QTimer::singleShot(0, this, [this] {
                m_resting = false;
                drain();
            });
            break;
        }
        // What a send took from the socket came in first.
        if (!m_queued.empty()) {
            const Queued queued = m_queued.front();
            m_queued.pop_front();
            ++handled;
            handle(queued.datagram, queued.sendsBefore);
            continue;
        }
        // Read until the socket has nothing left: only a read re-arms the socket's read
        // notification, so a drain that stops on "nothing pending" without reading can
        // leave the endpoint deaf for good. No peeking: one byte more than the limit
        // shows a datagram that is too long, which is dropped unseen.
        const QNetworkDatagram datagram = m_socket->receiveDatagram(kMaxDatagramSize + 1);
        if (!datagram.isValid())
            break;
        ++handled;
        handle(datagram, m_sends);
    }
    if (self)
        m_draining = false;
}

void Endpoint::handle(const QNetworkDatagram &datagram, quint64 sendsBefore)
{
    if (datagram.data().size() > kMaxDatagramSize || !m_handler)
        return;
    QPointer<Endpoint> self(this);
    const bool outer = m_handling;
    const quint64 outerSendsBefore = m_handlingSendsBefore;
    m_handling = true;
    m_handlingSendsBefore = sendsBefore;
    try {
        m_handler(datagram.data(), datagram.senderAddress(), datagram.interfaceIndex());
    } catch (...) {
        // An error ends this datagram's handling silently; the next one follows.
    }
    if (self) {
        m_handling = outer;
        m_handlingSendsBefore = outerSendsBefore;
    }
}

void Endpoint::takeWaiting()
{
    if (!m_socket)
        return;
    const size_t before = m_queued.size();
    while (m_queued.size() < kMostQueued && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(kMaxDatagramSize + 1);
        if (!datagram.isValid())
            break;
        m_queued.push_back({datagram, m_sends});
    }
    // Read, they raise no read notification of their own: a drain is due for them.
    if (m_queued.size() > before && !m_draining && !m_resting)
        QTimer::singleShot(0, this, [this] { drain(); });
}

bool Endpoint::arrivedBeforeLastSendTo(const QHostAddress &address) const
{
    if (!m_handling)
        return false;
    bool ok = false;
    const quint32 key = address.toIPv4Address(&ok);
    return ok && m_handlingSendsBefore < m_lastSend.value(key, 0);
}

void Endpoint::send(const QHostAddress &to, const QByteArray &payload, const Route *via)
{
    if (to.protocol() != QAbstractSocket::IPv4Protocol)
        throw quv::Error(QStringLiteral("Ungültige Zieladresse '%1'").arg(to.toString()));
    open();
    takeWaiting();
    ++m_sends;
    bool ok = false;
    const quint32 key = to.toIPv4Address(&ok);
    if (ok)
        m_lastSend.insert(key, m_sends);
    if (via)
        quv::sendDatagramVia(*m_socket, payload, to, m_settings.devicePort, via->interfaceIndex, via->source);
    else
        quv::sendDatagram(*m_socket, payload, to, m_settings.devicePort);
}

void Endpoint::sendKeyword(const QHostAddress &to, QByteArrayView keyword)
{
    send(to, keyword.toByteArray(), routeTo(to));
}

void Endpoint::sendPacket(const QHostAddress &to, const uchar *buffer, int count)
{
    // The datagram is written before send returns: no copy of the buffer is needed.
    send(to, QByteArray::fromRawData(reinterpret_cast<const char *>(buffer), count), routeTo(to));
}

void Endpoint::broadcastKeyword(QByteArrayView keyword, const Route *via)
{
    send(m_settings.broadcastAddress, keyword.toByteArray(), via);
}

void Endpoint::setRoute(const QHostAddress &device, const Route &route)
{
    bool ok = false;
    const quint32 key = device.toIPv4Address(&ok);
    if (ok)
        m_routes->insert(key, route);
}

const Route *Endpoint::routeTo(const QHostAddress &device) const
{
    if (m_routes->isEmpty())
        return nullptr;
    bool ok = false;
    const quint32 key = device.toIPv4Address(&ok);
    const auto it = ok ? m_routes->constFind(key) : m_routes->cend();
    return it != m_routes->cend() ? &*it : nullptr;
}

} // namespace devicelink
