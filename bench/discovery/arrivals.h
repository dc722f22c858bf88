/* When the answers of a search reach the tool's interface: a packet socket on the
 * interface records each arriving datagram with the kernel's receive time, before any
 * socket buffer of the receiver could drop it. Needs CAP_NET_RAW, which the owner of a
 * private network namespace has. */
#ifndef QUV_BENCH_ARRIVALS_H
#define QUV_BENCH_ARRIVALS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the recorder on the named interface; -1 when it cannot. */
int arrivals_open(const char *ifname);
/* Forgets everything recorded so far. */
void arrivals_clear(int fd);
/* Reads all that is recorded: UDP datagrams arriving for port dport whose payload
 * begins with prefix. Returns their count and the first and last kernel receive times
 * (CLOCK_REALTIME seconds). */
int arrivals_collect(int fd, unsigned short dport, const char *prefix, double *first, double *last);

#ifdef __cplusplus
}
#endif

#endif
