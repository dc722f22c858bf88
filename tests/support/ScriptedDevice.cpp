#include "tests/support/ScriptedDevice.h"

#include <QNetworkDatagram>

namespace quvtest {

ScriptedDevice::ScriptedDevice(const QHostAddress &address, quint16 port)
{
    if (!m_socket.bind(address, port))
        qFatal("ScriptedDevice cannot bind: %s", qPrintable(m_socket.errorString()));
    QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] { read(); });
}

void ScriptedDevice::read()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket.receiveDatagram(65536);
        m_sender = d.senderAddress();
        m_senderPort = quint16(d.senderPort());
        received.push_back(d.data());
        if (script)
            script(d.data(), *this);
    }
}

void ScriptedDevice::reply(const QByteArray &data)
{
    m_socket.writeDatagram(data, m_sender, m_senderPort);
}

} // namespace quvtest
