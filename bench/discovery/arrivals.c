/*
 * Opens a non-blocking packet socket, empties its queue, and later walks the queued IPv4 packets
 * to count matching UDP payloads and find their earliest and latest kernel stamps. The socket's
 * receive queue is the only state between calls, so a caller clears it before a round and collects
 * after it. Collecting consumes what it reads, and an empty queue ends either loop at once.
 */
#include "bench/discovery/arrivals.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

int arrivals_open(const char *ifname)
{
    /* SOCK_DGRAM on a packet socket strips the link-layer header, so a received buffer begins at
       the IP header, as the offsets in arrivals_collect assume. */
    int fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK, htons(ETH_P_IP));
    if (fd < 0)
        return -1;
    struct sockaddr_ll where;
    memset(&where, 0, sizeof where);
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(ETH_P_IP);
    where.sll_ifindex = (int)if_nametoindex(ifname);
    int on = 1, room = 16 * 1024 * 1024;
    /* An unknown name yields index 0, which bind would take as every interface, so it is refused
       first. */
    if (where.sll_ifindex == 0 || bind(fd, (struct sockaddr *)&where, sizeof where) != 0
        || setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
        close(fd);
        return -1;
    }
    /* Beyond rmem_max only with CAP_NET_ADMIN; the plain request is the fallback. */
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    return fd;
}

void arrivals_clear(int fd)
{
    char buf[2048];
    while (recv(fd, buf, sizeof buf, 0) >= 0) {
    }
}

int arrivals_collect(int fd, unsigned short dport, const char *prefix, double *first, double *last)
{
    unsigned char buf[2048];
    char control[256];
    size_t plen = strlen(prefix);
    int count = 0;
    *first = *last = 0.0;
    for (;;) {
        struct sockaddr_ll from;
        struct iovec iov = {buf, sizeof buf};
        struct msghdr msg;
        memset(&msg, 0, sizeof msg);
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(fd, &msg, 0);
        if (n < 0)
            break;
        if (from.sll_pkttype == PACKET_OUTGOING || n < 20)
            continue;
        /* The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20, putting the UDP header at
           byte 20 and the payload at 28. The length test below keeps the port and prefix reads
           inside the received bytes. */
        size_t ihl = (size_t)(buf[0] & 0x0F) * 4;
        if ((buf[0] >> 4) != 4 || buf[9] != IPPROTO_UDP || (size_t)n < ihl + 8 + plen)
            continue;
        const unsigned char *udp = buf + ihl;
        if (((udp[2] << 8) | udp[3]) != dport || memcmp(udp + 8, prefix, plen) != 0)
            continue;
        double when = 0.0;
        for (struct cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                struct timespec ts;
                memcpy(&ts, CMSG_DATA(c), sizeof ts);
                when = (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
            }
        }
        /* The first match must seed *first, because no real time is below its initial 0.0. */
        if (count == 0 || when < *first)
            *first = when;
        if (when > *last)
            *last = when;
        ++count;
    }
    return count;
}
