#include "quvdirect/core/UnboundUdpSocket.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace quvdirect {

#ifdef Q_OS_WIN

namespace {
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
} // namespace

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

} // namespace quvdirect
