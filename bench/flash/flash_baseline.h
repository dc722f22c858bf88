/* The best a stop-and-wait transfer gets from this link: blocking sockets, no event
 * loop, one prepare/ready and one block/acknowledgement round trip per block. */
#ifndef QUV_BENCH_FLASH_BASELINE_H
#define QUV_BENCH_FLASH_BASELINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Carries the benchmark firmware to 127.0.0.1:port. Returns the seconds from sending
 * "UPD_PREPAR" to sending "UPD_START", or a negative value when a reply did not come
 * within 2 s. */
double flash_baseline_transfer(unsigned short port);

#ifdef __cplusplus
}
#endif

#endif
