#include "common/UdpSocket.h"

#include "common/Error.h"
#include "common/UdpSend.h"

#include <QUdpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quv {

namespace {

#ifdef Q_OS_WIN

bool isAddressInUse(int number)
{
    return number == WSAEADDRINUSE;
}

#else

bool isAddressInUse(int number)
{
    return number == EADDRINUSE;
}

#endif

[[noreturn]] void raiseSystemError(int number)
{
    throw Error(socketErrorText(number, qt_error_string(number)));
}

// A refused bind: a port held by another socket in the fixed German text, anything else
// with the system's number and text.
[[noreturn]] void raiseBindError(int number)
{
    if (isAddressInUse(number))
        throw Error(QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."));
    raiseSystemError(number);
}

} // namespace

#ifdef Q_OS_WIN

void bindUdpSocket(QUdpSocket &socket, const QHostAddress &address, quint16 port)
{
    WSASetLastError(0);
    // DontShareAddress: SO_EXCLUSIVEADDRUSE, so that a second program fails to bind even
    // when it asks to reuse the address.
    if (socket.bind(address, port, QAbstractSocket::DontShareAddress))
        return;
    const int number = WSAGetLastError();
    if (number != 0)
        raiseBindError(number);
    throw Error(socketErrorText(int(socket.error()), socket.errorString()));
}

void openUnboundUdpSocket(QUdpSocket &socket)
{
    bindUdpSocket(socket, QHostAddress(QHostAddress::AnyIPv4), 0);
}

#else

namespace {

int createUnboundUdpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        raiseSystemError(errno);
    // Not inherited by programs this one might start.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace

void openUnboundUdpSocket(QUdpSocket &socket)
{
    const int descriptor = createUnboundUdpSocket();
    // Bound in Qt's eyes so that Qt does not bind it itself before the first datagram;
    // the system binds it to a port of its choice when that datagram leaves.
    // On failure the descriptor is not closed here: Qt closes it itself on some of its
    // failure paths, and a second close could hit a descriptor reused meanwhile.
    if (!socket.setSocketDescriptor(descriptor, QAbstractSocket::BoundState, QIODevice::WriteOnly))
        throw Error(socketErrorText(int(socket.error()), socket.errorString()));
}

void bindUdpSocket(QUdpSocket &socket, const QHostAddress &address, quint16 port)
{
    const int descriptor = createUnboundUdpSocket();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        const int number = errno;
        ::close(descriptor);
        raiseBindError(number);
    }
    // On failure the descriptor is not closed here: Qt closes it itself on some of its
    // failure paths, and a second close could hit a descriptor reused meanwhile.
    if (!socket.setSocketDescriptor(descriptor, QAbstractSocket::BoundState))
        throw Error(socket.errorString());
}

#endif

} // namespace quv
