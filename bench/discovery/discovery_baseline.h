/* The best this link allows for a search: a plain socket that broadcasts the request
 * and takes the answers with a recvfrom loop, doing nothing else. */
#ifndef QUV_BENCH_DISCOVERY_BASELINE_H
#define QUV_BENCH_DISCOVERY_BASELINE_H

#ifdef __cplusplus
extern "C" {
#endif

struct discovery_result {
    int received;            /* search responses received */
    double first, last;      /* CLOCK_REALTIME seconds of the first and last receipt */
    unsigned short port;     /* the local port the answers came to */
    int granted_rcvbuf;      /* SO_RCVBUF as the kernel granted it */
};

/* Broadcasts "QUV_SEARCH_REQUEST" to 255.255.255.255:device_port from a socket with
 * the given receive buffer request, then receives until `expected` answers came or
 * idle_ms passed without one. */
int discovery_baseline(unsigned short device_port, int expected, int idle_ms, int rcvbuf,
                       struct discovery_result *out);

#ifdef __cplusplus
}
#endif

#endif
