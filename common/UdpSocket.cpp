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
using NativeSocket = SOCKET;
#else
using NativeSocket = int;
#endif

#ifdef Q_OS_WIN

// Winsock must be started before socket() can be called; Qt starts it only while one of
// its own socket engines exists.
int startWinsock()
{
    static const int result = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return result;
}

void closeDescriptor(qintptr descriptor)
{
    ::closesocket(NativeSocket(descriptor));
}

bool isAddressInUse(int number)
{
    return number == WSAEADDRINUSE;
}

#else

void closeDescriptor(qintptr descriptor)
{
    ::close(NativeSocket(descriptor));
}

bool isAddressInUse(int number)
{
    return number == EADDRINUSE;
}

#endif

[[noreturn]] void raiseSystemError(int number)
{
    throw Error(socketErrorText(number, qt_error_string(number)));
}

} // namespace

#ifdef Q_OS_WIN

qintptr createUnboundUdpSocket(int &errorNumber)
{
    const int started = startWinsock();
    if (started != 0) {
        errorNumber = started;
        return -1;
    }
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        errorNumber = WSAGetLastError();
        return -1;
    }
    // Not inherited by processes this one might start.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return qintptr(s);
}

#else

qintptr createUnboundUdpSocket(int &errorNumber)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        errorNumber = errno;
        return -1;
    }
    // Not inherited by programs this one might start.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return qintptr(fd);
}

#endif

void bindUdpSocket(QUdpSocket &socket, const QHostAddress &address, quint16 port)
{
    int number = 0;
    const qintptr descriptor = createUnboundUdpSocket(number);
    if (descriptor < 0)
        raiseSystemError(number);

#ifdef Q_OS_WIN
    // A second program must fail to bind, even one that asks to reuse the address.
    const BOOL exclusive = TRUE;
    ::setsockopt(NativeSocket(descriptor), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive),
                 sizeof exclusive);
#endif
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::bind(NativeSocket(descriptor), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        number = lastSocketErrorNumber();
        closeDescriptor(descriptor);
        if (isAddressInUse(number))
            throw Error(QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."));
        raiseSystemError(number);
    }
    // On failure the descriptor is not closed here: Qt closes it itself on some of its
    // failure paths, and a second close could hit a descriptor reused meanwhile.
    if (!socket.setSocketDescriptor(descriptor, QAbstractSocket::BoundState))
        throw Error(socket.errorString());
}

} // namespace quv
