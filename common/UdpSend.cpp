#include "common/UdpSend.h"

#include "common/Error.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <cerrno>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <mswsock.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace quv {

namespace {

void clearLastSocketError()
{
#ifdef Q_OS_WIN
    WSASetLastError(0);
#else
    errno = 0;
#endif
}

} // namespace

int lastSocketErrorNumber()
{
#ifdef Q_OS_WIN
    return WSAGetLastError();
#else
    return errno;
#endif
}

QString socketErrorText(int number, const QString &systemText)
{
    return QStringLiteral("Socket-Fehler # %1\n%2").arg(number).arg(systemText);
}

namespace {

// Raises the error of a send that did not take the whole datagram.
void checkSent(QUdpSocket &socket, const QByteArray &payload, qint64 sent, int number)
{
    if (sent < 0) {
        if (socket.error() == QAbstractSocket::DatagramTooLargeError)
            throw Error(QStringLiteral("Package-Größe zu hoch"));
        // The system's own number and text where it left one; Qt's otherwise.
        if (number != 0)
            throw Error(socketErrorText(number, qt_error_string(number)));
        throw Error(socketErrorText(int(socket.error()), socket.errorString()));
    }
    if (sent < payload.size())
        throw Error(QStringLiteral("Es wurden nicht alle Bytes gesendet."));
}

} // namespace

void sendDatagram(QUdpSocket &socket, const QByteArray &payload, const QHostAddress &to, quint16 port)
{
#ifndef Q_OS_WIN
    bool isV4 = false;
    const quint32 v4 = to.toIPv4Address(&isV4);
    const qintptr fd = socket.socketDescriptor();
    if (isV4 && fd >= 0) {
        // The system's own send on the socket's descriptor, the one Qt's would make, without
        // the header and the addresses that Qt builds for every datagram: a firmware
        // transfer sends one every few microseconds. (On Windows Qt's own send stays: this
        // path was measured and tested on Linux only.)
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(v4);
        ssize_t sent = -1;
        do {
            sent = ::sendto(int(fd), payload.constData(), size_t(payload.size()), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr *>(&target), sizeof target);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0 && errno == EMSGSIZE)
            throw Error(QStringLiteral("Package-Größe zu hoch"));
        if (sent < 0) {
            const int number = lastSocketErrorNumber();
            throw Error(socketErrorText(number, qt_error_string(number)));
        }
        if (qint64(sent) < payload.size())
            throw Error(QStringLiteral("Es wurden nicht alle Bytes gesendet."));
        return;
    }
#endif
    clearLastSocketError();
    const qint64 sent = socket.writeDatagram(payload, to, port);
    checkSent(socket, payload, sent, lastSocketErrorNumber());
}

void sendDatagramVia(QUdpSocket &socket, const QByteArray &payload, const QHostAddress &to, quint16 port,
                     int interfaceIndex, const QHostAddress &source)
{
    QNetworkDatagram datagram(payload, to, port);
    datagram.setInterfaceIndex(uint(interfaceIndex));
    if (!source.isNull())
        datagram.setSender(source);
#ifdef Q_OS_WIN
    // Qt 6.4 hands the index and the source to WSASendMsg as IN_PKTINFO. Windows also
    // takes the socket's outgoing interface (IP_UNICAST_IF, the index in network byte
    // order), which a limited broadcast from a socket bound to any address follows too;
    // it is set back to none after the send, so that datagrams without a route go as the
    // routing table says. An interface that cannot be chosen fails the send: through
    // another adapter the datagram would reach the wrong network.
    const SOCKET fd = SOCKET(socket.socketDescriptor());
    const DWORD outgoing = htonl(DWORD(interfaceIndex));
    const bool pinned = interfaceIndex > 0;
    if (pinned
        && ::setsockopt(fd, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char *>(&outgoing), sizeof outgoing) != 0) {
        const int refused = lastSocketErrorNumber();
        throw Error(socketErrorText(refused, qt_error_string(refused)));
    }
#endif
    clearLastSocketError();
    const qint64 sent = socket.writeDatagram(datagram);
    const int number = lastSocketErrorNumber();
#ifdef Q_OS_WIN
    if (pinned) {
        const DWORD none = 0;
        ::setsockopt(fd, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char *>(&none), sizeof none);
    }
#endif
    checkSent(socket, payload, sent, number);
}

bool receivePacketInformation(QUdpSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
#ifdef Q_OS_WIN
    const DWORD value = 1;
    return ::setsockopt(SOCKET(fd), IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char *>(&value), sizeof value) == 0;
#else
    const int value = 1;
    return ::setsockopt(int(fd), IPPROTO_IP, IP_PKTINFO, &value, sizeof value) == 0;
#endif
}

bool switchOffConnectionResetReports(QUdpSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
#ifdef Q_OS_WIN
    BOOL report = FALSE;
    DWORD returned = 0;
    return ::WSAIoctl(SOCKET(fd), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
                      nullptr) == 0;
#else
    return true;
#endif
}

bool setBroadcastPermission(QUdpSocket &socket, bool allowed)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
#ifdef Q_OS_WIN
    const BOOL value = allowed ? TRUE : FALSE;
    return ::setsockopt(SOCKET(fd), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&value),
                        sizeof value) == 0;
#else
    const int value = allowed ? 1 : 0;
    return ::setsockopt(int(fd), SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
#endif
}

} // namespace quv
