/* The least a backup needs on this link: one search (the request broadcast to port 5044,
 * answers taken for the same window the tools listen), then for each device that
 * answered one download request and its reply, one after the other, over one blocking
 * socket. Prints the whole time and what it got:
 *
 *   backup_baseline EXPECTED WINDOW_MS REPLY_TIMEOUT_MS
 *   -> "ms=... found=... downloaded=..."
 *
 * Every loop is bounded: the search by its window and EXPECTED answers, each download by
 * REPLY_TIMEOUT_MS and a count of stray datagrams. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#define DEVICE_PORT 5044
#define MAX_DEVICES 10000
#define MAX_STRAYS 64

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
}

static void set_timeout(int fd, double ms)
{
    if (ms < 1)
        ms = 1;
    struct timeval tv = {(long)(ms / 1000), (long)((long)ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

/* One datagram received before the deadline (ms on the now_ms clock); -1 when none came. */
static ssize_t receive_before(int fd, char *buf, size_t size, double deadline, struct sockaddr_in *from)
{
    double left = deadline - now_ms();
    if (left <= 0)
        return -1;
    set_timeout(fd, left);
    socklen_t flen = sizeof *from;
    return recvfrom(fd, buf, size, 0, (struct sockaddr *)from, &flen);
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: backup_baseline EXPECTED WINDOW_MS REPLY_TIMEOUT_MS\n");
        return 2;
    }
    int expected = atoi(argv[1]), window_ms = atoi(argv[2]), reply_ms = atoi(argv[3]);
    if (expected < 1 || expected > MAX_DEVICES || window_ms < 1 || reply_ms < 1) {
        fprintf(stderr, "backup_baseline: bad arguments\n");
        return 2;
    }
    static in_addr_t found[MAX_DEVICES];
    int nfound = 0, downloaded = 0;

    double start = now_ms();
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 1;
    int on = 1, rcvbuf = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    struct sockaddr_in self;
    memset(&self, 0, sizeof self);
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, (struct sockaddr *)&self, sizeof self) != 0) {
        close(fd);
        return 1;
    }

    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(DEVICE_PORT);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    static const char search[] = "QUV_SEARCH_REQUEST";
    if (sendto(fd, search, sizeof search - 1, 0, (struct sockaddr *)&to, sizeof to) < 0) {
        close(fd);
        return 1;
    }
    char buf[8192];
    double end = start + window_ms;
    while (nfound < expected) {
        struct sockaddr_in from;
        ssize_t n = receive_before(fd, buf, sizeof buf, end, &from);
        if (n < 0)
            break;
        if (n < 19 || memcmp(buf, "QUV_SEARCH_RESPONSE", 19) != 0)
            continue;
        int seen = 0;
        for (int i = 0; i < nfound && !seen; i++)
            seen = found[i] == from.sin_addr.s_addr;
        if (!seen)
            found[nfound++] = from.sin_addr.s_addr;
    }
    /* The tools listen for the whole window whatever came; so does this search. */
    double left = end - now_ms();
    if (left > 0)
        usleep((useconds_t)(left * 1000));

    static const char request[] = "QUV_DOWNLOAD_REQ";
    for (int i = 0; i < nfound; i++) {
        to.sin_addr.s_addr = found[i];
        if (sendto(fd, request, sizeof request - 1, 0, (struct sockaddr *)&to, sizeof to) < 0)
            continue;
        double deadline = now_ms() + reply_ms;
        for (int stray = 0; stray < MAX_STRAYS; stray++) {
            struct sockaddr_in from;
            ssize_t n = receive_before(fd, buf, sizeof buf, deadline, &from);
            if (n < 0)
                break;
            if (from.sin_addr.s_addr == found[i] && n > 16 && memcmp(buf, "QUV_DOWNLOAD_ACK", 16) == 0) {
                downloaded++;
                break;
            }
        }
    }
    double elapsed = now_ms() - start;
    close(fd);
    printf("ms=%.1f found=%d downloaded=%d\n", elapsed, nfound, downloaded);
    return downloaded == expected ? 0 : 1;
}
