#pragma once

#include "quvsim/DueQueue.h"
#include "quvsim/EventLog.h"
#include "quvsim/PreciseAlarm.h"
#include "quvsim/SimDevice.h"
#include "quvsim/SimOptions.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

namespace quvsim {

// Carries datagrams between the network and the simulated devices. Each device has its
// own sockets on its own address, and every reply leaves from there; one wildcard socket
// per port takes the broadcasts (and anything else no device socket holds) and hands them
// to every device. All sockets share their addresses with one another, which the kernel
// allows only because every one of them asks for it.
class Simulator : public QObject {
    Q_OBJECT
public:
    Simulator(const SimOptions &options, EventLog &log, QObject *parent = nullptr);
    ~Simulator() override;

    bool start(QString *error);
    // Writes the state of every device into the state folder, if there is one.
    bool writeAllState();

private:
    struct Node {
        std::unique_ptr<SimDevice> device;
        QUdpSocket *control = nullptr;
        QUdpSocket *direct = nullptr;
        int index = 0;
    };

    QUdpSocket *bindSocket(const QHostAddress &address, quint16 port, QString *error);
    void readDevice(Node &node, QUdpSocket *socket, bool control);
    void readWildcard(QUdpSocket *socket, bool control);
    void deliver(Node &node, const QNetworkDatagram &datagram, bool control);
    void send(Node &node, const OutgoingDatagram &reply, const QHostAddress &to, quint16 port);
    bool writeState(const Node &node);
    QUdpSocket *sourceFor(Node &node, const OutgoingDatagram &reply);
    void sendDue();

    // A reply that leaves after its delay (a block's storing time, a fault's delay).
    struct Delayed {
        Node *node = nullptr;
        OutgoingDatagram reply;
        QHostAddress to;
        quint16 port = 0;
    };

    const SimOptions &m_options;
    EventLog &m_log;
    std::vector<Node> m_nodes;
    QHash<quint32, size_t> m_byAddress;
    QHash<quint32, QUdpSocket *> m_extra; // --answer-from addresses that no device holds
    // Every delayed reply of every device, and one alarm for the earliest: each device
    // keeps its own time, to the system timer's precision, however many others are busy.
    DueQueue<Delayed> m_delayed;
    PreciseAlarm m_alarm;
};

} // namespace quvsim
