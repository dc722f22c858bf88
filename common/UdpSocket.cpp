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

const QString kInUseText = QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.");
constexpr int kWindowsAccessDenied = 10013; // WSAEACCES

} // namespace

QString windowsBindErrorText(QAbstractSocket::SocketError error, int number, const QString &qtText)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return kInUseText;
    case QAbstractSocket::SocketAccessError:
        // The only refusal Qt's Windows bind reports as an access error is WSAEACCES.
        return socketErrorText(kWindowsAccessDenied, QStringLiteral("Port von Windows reserviert oder gesperrt"));
    default:
        break;
    }
    if (number != 0)
        return socketErrorText(number, qt_error_string(number));
    return socketErrorText(int(error), qtText);
}

#ifdef Q_OS_WIN

void bindUdpSocket(QUdpSocket &socket, const QHostAddress &address, quint16 port)
{
    WSASetLastError(0);
    // DontShareAddress: SO_EXCLUSIVEADDRUSE, so that a second program fails to bind even
    // when it asks to reuse the address.
    if (!socket.bind(address, port, QAbstractSocket::DontShareAddress))
        throw Error(windowsBindErrorText(socket.error(), WSAGetLastError(), socket.errorString()));
    // Qt switches the ICMP reset report on; a unit that does not listen must not make
    // the next receive fail.
    switchOffConnectionResetReports(socket);
}

void openUnboundUdpSocket(QUdpSocket &socket)
{
    bindUdpSocket(socket, QHostAddress(QHostAddress::AnyIPv4), 0);
}

#else

namespace {

[[noreturn]] void raiseSystemError(int number)
{
    throw Error(socketErrorText(number, qt_error_string(number)));
}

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
        if (number == EADDRINUSE)
            throw Error(kInUseText);
        raiseSystemError(number);
    }
    // On failure the descriptor is not closed here: Qt closes it itself on some of its
    // failure paths, and a second close could hit a descriptor reused meanwhile.
    if (!socket.setSocketDescriptor(descriptor, QAbstractSocket::BoundState))
        throw Error(socket.errorString());
}

#endif

} // namespace quv
