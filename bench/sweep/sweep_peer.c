#include "bench/sweep/sweep_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

struct sweep_peer {
    int fd;
    unsigned short port;
    pthread_t thread;
    int stop;
    int capacity;
    int count;
    struct sweep_record *records;
};

static void *receive(void *arg)
{
    struct sweep_peer *peer = arg;
    char buf[256];
    char control[128];
    while (!__atomic_load_n(&peer->stop, __ATOMIC_ACQUIRE)) {
        struct iovec iov = {buf, sizeof buf};
        struct msghdr msg;
        memset(&msg, 0, sizeof msg);
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(peer->fd, &msg, 0);
        if (n < 0 || peer->count >= peer->capacity)
            continue; /* timeout: look at the stop flag */
        struct sweep_record *r = &peer->records[peer->count++];
        r->when = 0.0;
        for (struct cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                struct timespec ts;
                memcpy(&ts, CMSG_DATA(c), sizeof ts);
                r->when = (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
            }
        }
        r->length = (int)n;
        size_t keep = (size_t)n < sizeof r->text - 1 ? (size_t)n : sizeof r->text - 1;
        memcpy(r->text, buf, keep);
        r->text[keep] = 0;
    }
    return NULL;
}

struct sweep_peer *sweep_peer_start(int capacity)
{
    struct sweep_peer *peer = calloc(1, sizeof *peer);
    if (!peer)
        return NULL;
    peer->fd = -1;
    peer->capacity = capacity;
    peer->records = calloc((size_t)capacity, sizeof *peer->records);
    peer->fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in self;
    memset(&self, 0, sizeof self);
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof self;
    int on = 1, room = 1024 * 1024;
    struct timeval tv = {0, 50000};
    if (!peer->records || peer->fd < 0 || bind(peer->fd, (struct sockaddr *)&self, sizeof self) != 0
        || getsockname(peer->fd, (struct sockaddr *)&self, &len) != 0) {
        sweep_peer_free(peer);
        return NULL;
    }
    setsockopt(peer->fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    setsockopt(peer->fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    setsockopt(peer->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    peer->port = ntohs(self.sin_port);
    if (pthread_create(&peer->thread, NULL, receive, peer) != 0) {
        sweep_peer_free(peer);
        return NULL;
    }
    return peer;
}

unsigned short sweep_peer_port(const struct sweep_peer *peer)
{
    return peer->port;
}

int sweep_peer_stop(struct sweep_peer *peer, const struct sweep_record **records)
{
    __atomic_store_n(&peer->stop, 1, __ATOMIC_RELEASE);
    pthread_join(peer->thread, NULL);
    peer->thread = 0;
    *records = peer->records;
    return peer->count;
}

void sweep_peer_free(struct sweep_peer *peer)
{
    if (!peer)
        return;
    if (peer->fd >= 0)
        close(peer->fd);
    free(peer->records);
    free(peer);
}
