/*
 * Runs one timed search on a blocking UDP socket: bind, broadcast, then receive until enough
 * answers came or a wait ran out. Results gather in the caller's struct, which is zeroed first, so
 * a timeout with no answer still returns 0 with received at 0. Receipts are stamped with the
 * realtime clock, the one packet-socket stamps use, so the two can be subtracted.
 */
#include "bench/discovery/discovery_baseline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static double realtime(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

int discovery_baseline(unsigned short device_port, int expected, int idle_ms, int rcvbuf,
                       struct discovery_result *out)
{
    memset(out, 0, sizeof *out);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    socklen_t olen = sizeof out->granted_rcvbuf;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &out->granted_rcvbuf, &olen);
    struct sockaddr_in self;
    memset(&self, 0, sizeof self);
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t slen = sizeof self;
    /* Port 0 lets the kernel pick a free port; getsockname reads it back for the caller. */
    if (bind(fd, (struct sockaddr *)&self, sizeof self) != 0 || getsockname(fd, (struct sockaddr *)&self, &slen) != 0) {
        close(fd);
        return -1;
    }
    out->port = ntohs(self.sin_port);

    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(device_port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    static const char request[] = "QUV_SEARCH_REQUEST";
    if (sendto(fd, request, sizeof request - 1, 0, (struct sockaddr *)&to, sizeof to) < 0) {
        close(fd);
        return -1;
    }

    /* For example, 1500 ms becomes 1 s and 500000 us. The limit applies to each recv separately,
       so a datagram that is skipped below also restarts the wait. */
    struct timeval idle = {idle_ms / 1000, (idle_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    char buf[8192];
    while (out->received < expected) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0)
            break;
        /* Answers are counted per datagram, not per sender, so a repeated answer counts twice. */
        if (n < 19 || memcmp(buf, "QUV_SEARCH_RESPONSE", 19) != 0)
            continue;
        double now = realtime();
        if (out->received == 0)
            out->first = now;
        out->last = now;
        ++out->received;
    }
    close(fd);
    return 0;
}
