#include "bench/flash/flash_baseline.h"

#include "bench/flash/firmware_pattern.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static int await(int fd, const char *keyword)
{
    char buf[256];
    size_t k = strlen(keyword);
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n >= (ssize_t)k && memcmp(buf, keyword, k) == 0;
}

double flash_baseline_transfer(unsigned short port)
{
    static unsigned char payload[BENCH_PAYLOAD];
    static int filled = 0;
    if (!filled) {
        for (unsigned i = 0; i < BENCH_PAYLOAD; ++i)
            payload[i] = bench_payload_byte(i);
        filled = 1;
    }

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1.0;
    struct timeval tv = {2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    struct sockaddr_in to = {0};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&to, sizeof to) != 0) {
        close(fd);
        return -1.0;
    }

    unsigned char packet[BENCH_PACKET_SIZE];
    memcpy(packet, "UPD_UPLOAD", 11);
    packet[12] = BENCH_BLOCKS;
    packet[13] = 0x00; packet[14] = 0x04; packet[15] = 0; packet[16] = 0;

    double result = -1.0;
    double t0 = now();
    send(fd, "UPD_PREPAR", 10, 0);
    if (!await(fd, "UPD_UPLOAD_READY"))
        goto out;
    for (int n = 1; n <= BENCH_BLOCKS; ++n) {
        packet[11] = (unsigned char)n;
        memcpy(packet + BENCH_HEADER_SIZE, payload + (size_t)(n - 1) * BENCH_BLOCK_SIZE, BENCH_BLOCK_SIZE);
        send(fd, packet, sizeof packet, 0);
        if (!await(fd, "UPD_UPLOAD_ACK"))
            goto out;
    }
    send(fd, "UPD_START", 9, 0);
    result = now() - t0;
out:
    close(fd);
    return result;
}
