#include "quvsim/Simulator.h"

#include "devicelink/Keywords.h"
#include "quvsim/StateDump.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <cstdio>

namespace quvsim {

namespace {

// Room for the burst of a broadcast search answered by many devices at once.
constexpr int kSocketBufferBytes = 1024 * 1024;

quint32 v4(const QHostAddress &a)
{
    return a.toIPv4Address();
}

bool isSearchResponse(const QByteArray &keyword)
{
    return keyword == devicelink::kQuvSearchResponse.toByteArray()
        || keyword == devicelink::kUpdSearchResponse.toByteArray();
}

} // namespace

Simulator::Simulator(const SimOptions &options, EventLog &log, QObject *parent)
    : QObject(parent), m_options(options), m_log(log)
{
    connect(&m_alarm, &PreciseAlarm::rang, this, &Simulator::sendDue);
}

Simulator::~Simulator() = default;

QUdpSocket *Simulator::bindSocket(const QHostAddress &address, quint16 port, QString *error)
{
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("cannot bind %1:%2: %3").arg(address.toString()).arg(port).arg(socket->errorString());
        delete socket;
        return nullptr;
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferBytes);
    return socket;
}

bool Simulator::start(QString *error)
{
    m_nodes.reserve(m_options.devices.size());
    for (const DeviceIdentity &identity : m_options.devices) {
        Node node;
        node.index = int(m_nodes.size());
        node.device = std::make_unique<SimDevice>(identity, &m_options.faults);
        // Inserted before the push, so size() is the index the node is about to get. With a
        // repeated address the later device replaces the earlier one here.
        m_byAddress.insert(v4(identity.address), m_nodes.size());
        m_nodes.push_back(std::move(node));
    }
    // Sockets only once the vector holds still: the handlers keep pointers into it.
    for (Node &node : m_nodes) {
        const QHostAddress &address = node.device->identity().address;
        node.control = bindSocket(address, m_options.port, error);
        // A failed control bind leaves direct null as well, so one test covers both and error
        // keeps the first failure.
        node.direct = node.control ? bindSocket(address, m_options.directPort, error) : nullptr;
        if (!node.direct)
            return false;
        Node *n = &node;
        connect(node.control, &QUdpSocket::readyRead, this, [this, n] { readDevice(*n, n->control, true); });
        connect(node.direct, &QUdpSocket::readyRead, this, [this, n] { readDevice(*n, n->direct, false); });
    }
    // These sockets only serve as a source for replies, so nothing is connected to their
    // readyRead. Addresses of devices are skipped because sourceFor() uses the device's control
    // socket, and repeated ones because they are already in m_extra.
    for (const QHostAddress &address : m_options.faults.answerFromAddresses()) {
        if (m_byAddress.contains(v4(address)) || m_extra.contains(v4(address)))
            continue;
        QUdpSocket *socket = bindSocket(address, m_options.port, error);
        if (!socket)
            return false;
        m_extra.insert(v4(address), socket);
    }
    if (m_options.wildcard) {
        const QHostAddress any(QHostAddress::AnyIPv4);
        QUdpSocket *control = bindSocket(any, m_options.port, error);
        QUdpSocket *direct = control ? bindSocket(any, m_options.directPort, error) : nullptr;
        if (!direct)
            return false;
        connect(control, &QUdpSocket::readyRead, this, [this, control] { readWildcard(control, true); });
        connect(direct, &QUdpSocket::readyRead, this, [this, direct] { readWildcard(direct, false); });
    }
    if (!writeAllState()) {
        if (error)
            *error = QStringLiteral("cannot write the state folder %1").arg(m_options.stateDir);
        return false;
    }
    return true;
}

void Simulator::readDevice(Node &node, QUdpSocket *socket, bool control)
{
    // Drains the queue: QUdpSocket does not signal readyRead again while datagrams from the last
    // signal are left unread.
    while (socket->hasPendingDatagrams())
        deliver(node, socket->receiveDatagram(), control);
}

void Simulator::readWildcard(QUdpSocket *socket, bool control)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // Addressed to one device whose own socket did not take it: that device only.
        // Otherwise a broadcast: every device.
        const auto it = m_byAddress.constFind(v4(datagram.destinationAddress()));
        if (it != m_byAddress.constEnd()) {
            deliver(m_nodes[*it], datagram, control);
            continue;
        }
        for (Node &node : m_nodes)
            deliver(node, datagram, control);
    }
}

void Simulator::deliver(Node &node, const QNetworkDatagram &datagram, bool control)
{
    // A reply's delay counts from the datagram's arrival, not from the end of its handling.
    const qint64 receivedNs = PreciseAlarm::nowNs();
    const QByteArray data = datagram.data();
    DatagramOutcome handled = control ? node.device->handleControl(data) : node.device->handleDirect(data);

    EventLog::Entry in;
    in.device = node.device->identity().address;
    in.port = control ? m_options.port : m_options.directPort;
    in.direction = "in";
    in.peer = datagram.senderAddress();
    in.peerPort = quint16(datagram.senderPort());
    in.keyword = handled.keyword;
    in.length = data.size();
    in.outcome = handled.accepted ? QStringLiteral("accepted") : QStringLiteral("rejected");
    in.detail = handled.detail;
    m_log.write(in);

    if (handled.changed)
        writeState(node);

    const int spread = m_options.searchSpreadMs > 0 && m_nodes.size() > 1
        ? int(qint64(m_options.searchSpreadMs) * node.index / qint64(m_nodes.size()))
        : 0;
    const QHostAddress to = datagram.senderAddress();
    const quint16 port = quint16(datagram.senderPort());
    for (OutgoingDatagram &reply : handled.replies) {
        if (spread > 0 && isSearchResponse(reply.keyword))
            reply.delayMs += spread;
        if (reply.dropped || reply.delayMs <= 0) {
            send(node, reply, to, port);
            continue;
        }
        const qint64 dueNs = receivedNs + qint64(reply.delayMs) * 1000000;
        m_delayed.push(dueNs, Delayed{&node, std::move(reply), to, port});
        if (!m_alarm.isSet() || dueNs < m_alarm.dueNs())
            m_alarm.setAt(dueNs);
    }
}

void Simulator::sendDue()
{
    for (const Delayed &d : m_delayed.takeDue(PreciseAlarm::nowNs()))
        send(*d.node, d.reply, d.to, d.port);
    if (!m_delayed.isEmpty())
        m_alarm.setAt(m_delayed.nextDueNs());
}

QUdpSocket *Simulator::sourceFor(Node &node, const OutgoingDatagram &reply)
{
    if (!reply.from)
        return node.control;
    const auto device = m_byAddress.constFind(v4(*reply.from));
    if (device != m_byAddress.constEnd())
        return m_nodes[*device].control;
    return m_extra.value(v4(*reply.from), node.control);
}

void Simulator::send(Node &node, const OutgoingDatagram &reply, const QHostAddress &to, quint16 port)
{
    EventLog::Entry out;
    out.device = node.device->identity().address;
    out.port = m_options.port;
    out.direction = "out";
    out.peer = to;
    out.peerPort = port;
    out.keyword = reply.keyword;
    out.length = reply.data.size();
    out.detail = reply.faults.join(QStringLiteral(", "));
    if (reply.dropped) {
        out.outcome = QStringLiteral("dropped");
    } else {
        QUdpSocket *socket = sourceFor(node, reply);
        const qint64 sent = socket->writeDatagram(reply.data, to, port);
        if (sent == reply.data.size()) {
            out.outcome = QStringLiteral("sent");
            if (reply.from)
                out.detail += QStringLiteral(" (from %1)").arg(socket->localAddress().toString());
        } else {
            out.outcome = QStringLiteral("failed");
            out.detail = socket->errorString();
        }
    }
    m_log.write(out);
}

bool Simulator::writeState(const Node &node)
{
    if (m_options.stateDir.isEmpty())
        return true;
    QString why;
    if (writeDeviceState(m_options.stateDir, *node.device, &why))
        return true;
    std::fprintf(stderr, "quvsim: %s\n", qPrintable(why));
    return false;
}

bool Simulator::writeAllState()
{
    for (const Node &node : m_nodes) {
        if (!writeState(node))
            return false;
    }
    return true;
}

} // namespace quvsim
