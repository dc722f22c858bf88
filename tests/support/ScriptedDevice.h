#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <functional>
#include <vector>

namespace quvtest {

// A device stand-in on a loopback address that answers from within the command's own
// event loop: the script sees each datagram and may reply to its sender.
class ScriptedDevice {
public:
    using Script = std::function<void(const QByteArray &datagram, ScriptedDevice &device)>;

    explicit ScriptedDevice(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);

    quint16 port() const { return m_socket.localPort(); }
    QHostAddress address() const { return m_socket.localAddress(); }

    Script script;
    // For replies given later (timers): ends them with the device.
    QObject context;
    // Every datagram that reached the device, in order.
    std::vector<QByteArray> received;

    // To the sender of the last datagram.
    void reply(const QByteArray &data);
    QHostAddress lastSender() const { return m_sender; }
    quint16 lastSenderPort() const { return m_senderPort; }

private:
    void read();

    QUdpSocket m_socket;
    QHostAddress m_sender;
    quint16 m_senderPort = 0;
};

} // namespace quvtest
