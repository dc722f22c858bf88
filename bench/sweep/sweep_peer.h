/* A receiver on 127.0.0.1 that keeps every datagram with the kernel's receive time,
 * on a thread of its own with a blocking socket. */
#ifndef QUV_BENCH_SWEEP_PEER_H
#define QUV_BENCH_SWEEP_PEER_H

#ifdef __cplusplus
extern "C" {
#endif

struct sweep_record {
    double when; /* CLOCK_REALTIME seconds, taken by the kernel on receipt */
    int length;
    char text[24]; /* the first bytes, zero-terminated */
};

struct sweep_peer;

/* Binds 127.0.0.1 on a free port and starts receiving; keeps at most capacity records. */
struct sweep_peer *sweep_peer_start(int capacity);
unsigned short sweep_peer_port(const struct sweep_peer *peer);
/* Stops receiving and returns the records (owned by the peer) and their count. */
int sweep_peer_stop(struct sweep_peer *peer, const struct sweep_record **records);
void sweep_peer_free(struct sweep_peer *peer);

#ifdef __cplusplus
}
#endif

#endif
