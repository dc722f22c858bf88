/*
 * Defines sendto, sendmsg and sendmmsg in the executable, so that dynamically linked calls to them
 * arrive here first. Each wrapper checks the destination, either the one given or the connected
 * peer, then records the datagram and only then hands the unchanged arguments to the system's
 * function. A refused destination aborts the process before that last step. The records gather in
 * one list under a mutex until takeSent() empties it.
 */
#include "fuzz/support/LoopbackOnly.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <mutex>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quvfuzz {

namespace {

std::mutex g_mutex;
std::vector<SentDatagram> g_sent;

[[noreturn]] void refuse(const char *what)
{
    std::fprintf(stderr, "LoopbackOnly: refused a datagram to %s: fuzzers send to loopback only\n", what);
    std::abort();
}

// Checks a destination; gives its IPv4 address (0 for ::1) and port.
void check(const sockaddr *to, socklen_t length, quint32 *ipv4, quint16 *port)
{
    if (!to)
        refuse("an unnamed peer");
    // The length must cover the whole structure before it is copied; a shorter address falls
    // through to the refusal at the end.
    if (to->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        sockaddr_in in;
        std::memcpy(&in, to, sizeof in);
        const quint32 a = ntohl(in.sin_addr.s_addr);
        if (!isLoopbackV4(a)) {
            char text[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
            refuse(text);
        }
        *ipv4 = a;
        *port = ntohs(in.sin_port);
        return;
    }
    if (to->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        sockaddr_in6 in6;
        std::memcpy(&in6, to, sizeof in6);
        if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) {
            *ipv4 = 0;
            *port = ntohs(in6.sin6_port);
            return;
        }
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
            quint32 a;
            std::memcpy(&a, &in6.sin6_addr.s6_addr[12], 4);
            a = ntohl(a);
            if (isLoopbackV4(a)) {
                *ipv4 = a;
                *port = ntohs(in6.sin6_port);
                return;
            }
        }
        char text[INET6_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        refuse(text);
    }
    // Local to this machine by nature: the kernel (netlink) and Unix sockets.
    if (to->sa_family == AF_UNIX || to->sa_family == AF_NETLINK)
        return;
    refuse("an address of another family");
}

// A send without a name goes to the socket's peer, which must then be loopback too.
void checkPeer(int fd, quint32 *ipv4, quint16 *port)
{
    sockaddr_storage peer;
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return; // not connected: the call fails by itself
    check(reinterpret_cast<const sockaddr *>(&peer), length, ipv4, port);
}

// Joins the pieces of a datagram into one record. This happens before the real call, so a send
// that the system then rejects is recorded too. Netlink and Unix destinations appear with address
// 0 and port 0.
void record(quint32 ipv4, quint16 port, const struct iovec *iov, size_t count)
{
    SentDatagram d{ipv4, port, {}};
    for (size_t i = 0; i < count; ++i)
        d.data.append(static_cast<const char *>(iov[i].iov_base), qsizetype(iov[i].iov_len));
    // QUVFUZZ_TRACE=1 shows what a reproducer sends.
    static const bool trace = std::getenv("QUVFUZZ_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "sent %lld bytes to %08x:%u: %s\n", qlonglong(d.data.size()), ipv4, port,
                     d.data.left(24).toHex(' ').constData());
    std::lock_guard<std::mutex> lock(g_mutex);
    // Bounds the memory used when takeSent() is not called: once 100000 records are held, further
    // datagrams are still sent but not kept.
    if (g_sent.size() < 100000)
        g_sent.push_back(std::move(d));
}

template<typename Fn>
Fn next(const char *name)
{
    // RTLD_NEXT searches the objects after this one, which finds the library's function; a plain
    // lookup could return the wrapper itself, and it would call itself without end.
    void *f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "LoopbackOnly: no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(f);
}

} // namespace

std::vector<SentDatagram> takeSent()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<SentDatagram> out;
    // The swap leaves the shared list empty within the same lock, so a datagram sent meanwhile
    // lands in either this batch or the next.
    out.swap(g_sent);
    return out;
}

} // namespace quvfuzz

using namespace quvfuzz;

extern "C" ssize_t sendto(int fd, const void *buffer, size_t length, int flags, const struct sockaddr *to,
                          socklen_t toLength)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, int, const sockaddr *, socklen_t)>("sendto");
    quint32 ipv4 = 0;
    quint16 port = 0;
    if (to)
        check(to, toLength, &ipv4, &port);
    else
        checkPeer(fd, &ipv4, &port);
    const iovec iov{const_cast<void *>(buffer), length};
    record(ipv4, port, &iov, 1);
    return real(fd, buffer, length, flags, to, toLength);
}

extern "C" ssize_t sendmsg(int fd, const struct msghdr *message, int flags)
{
    static const auto real = next<ssize_t (*)(int, const msghdr *, int)>("sendmsg");
    quint32 ipv4 = 0;
    quint16 port = 0;
    if (message && message->msg_name)
        check(static_cast<const sockaddr *>(message->msg_name), message->msg_namelen, &ipv4, &port);
    else
        checkPeer(fd, &ipv4, &port);
    if (message)
        record(ipv4, port, message->msg_iov, message->msg_iovlen);
    return real(fd, message, flags);
}

extern "C" int sendmmsg(int fd, struct mmsghdr *messages, unsigned int count, int flags)
{
    static const auto real = next<int (*)(int, mmsghdr *, unsigned int, int)>("sendmmsg");
    // The whole batch is checked before the real call: if the third of three destinations is
    // foreign, the first two do not leave either. All messages are recorded, even if the system
    // then accepts fewer than count.
    for (unsigned int i = 0; i < count; ++i) {
        quint32 ipv4 = 0;
        quint16 port = 0;
        const msghdr &m = messages[i].msg_hdr;
        if (m.msg_name)
            check(static_cast<const sockaddr *>(m.msg_name), m.msg_namelen, &ipv4, &port);
        else
            checkPeer(fd, &ipv4, &port);
        record(ipv4, port, m.msg_iov, m.msg_iovlen);
    }
    return real(fd, messages, count, flags);
}
