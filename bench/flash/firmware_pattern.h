/* The benchmark firmware: 255 full blocks whose bytes follow a fixed pattern, so that
 * the answerer can check every block it receives without holding the file. */
#ifndef QUV_BENCH_FIRMWARE_PATTERN_H
#define QUV_BENCH_FIRMWARE_PATTERN_H

#define BENCH_BLOCK_SIZE 1024
#define BENCH_BLOCKS 255
#define BENCH_PAYLOAD (BENCH_BLOCK_SIZE * BENCH_BLOCKS)
#define BENCH_HEADER_SIZE 17
#define BENCH_PACKET_SIZE (BENCH_HEADER_SIZE + BENCH_BLOCK_SIZE)

static inline unsigned char bench_payload_byte(unsigned offset)
{
    return (unsigned char)((offset * 131u + (offset >> 10) * 7u + 5u) & 0xFFu);
}

#endif
