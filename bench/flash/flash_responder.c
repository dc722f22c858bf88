/* The smallest device that a firmware transfer needs: one blocking UDP socket on
 * 127.0.0.1 that answers each datagram at once.
 *   search request  -> search response naming 127.0.0.1
 *   "UPD_PREPAR"    -> "UPD_UPLOAD_READY"
 *   a block packet  -> "UPD_UPLOAD_ACK" (number, count, length and bytes are checked)
 *   "UPD_START"     -> counts a transfer (complete when all 255 blocks came in order)
 *   "BENCH_QUIT"    -> prints its counts and ends
 * Usage: flash_responder PORTFILE [IDLE_SECONDS]
 * It writes its port to PORTFILE once bound and ends by itself after IDLE_SECONDS
 * (default 60) without a datagram. */
#include "bench/flash/firmware_pattern.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

static int starts_with(const unsigned char *data, ssize_t n, const char *keyword)
{
    size_t k = strlen(keyword);
    return n >= (ssize_t)k && memcmp(data, keyword, k) == 0;
}

static int block_is_right(const unsigned char *p, ssize_t n, int expected)
{
    if (n != BENCH_PACKET_SIZE || memcmp(p, "UPD_UPLOAD\0", 11) != 0)
        return 0;
    if (p[11] != expected || p[12] != BENCH_BLOCKS)
        return 0;
    if (p[13] != 0x00 || p[14] != 0x04 || p[15] != 0 || p[16] != 0)
        return 0;
    unsigned base = (unsigned)(expected - 1) * BENCH_BLOCK_SIZE;
    for (unsigned i = 0; i < BENCH_BLOCK_SIZE; ++i)
        if (p[BENCH_HEADER_SIZE + i] != bench_payload_byte(base + i))
            return 0;
    return 1;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: flash_responder PORTFILE [IDLE_SECONDS]\n");
        return 2;
    }
    int idle = argc > 2 ? atoi(argv[2]) : 60;

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in self = {0};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, (struct sockaddr *)&self, sizeof self) != 0) {
        perror("flash_responder: bind");
        return 1;
    }
    struct timeval tv = {idle > 0 ? idle : 60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    socklen_t len = sizeof self;
    getsockname(fd, (struct sockaddr *)&self, &len);

    FILE *pf = fopen(argv[1], "w");
    if (!pf) {
        perror("flash_responder: port file");
        return 1;
    }
    fprintf(pf, "%u\n", ntohs(self.sin_port));
    fclose(pf);

    static const char ready[] = "UPD_UPLOAD_READY";
    static const char ack[] = "UPD_UPLOAD_ACK";
    unsigned char response[80] = "UPD_SEARCH_RESPONSE";
    response[20] = 127; response[21] = 0; response[22] = 0; response[23] = 1;
    memcpy(response + 24, "bench", 5);
    memcpy(response + 69, "V1.00", 5);

    unsigned char buf[2048];
    int expected = 0, in_order = 1;
    long complete = 0, broken = 0, blocks = 0;
    for (;;) {
        struct sockaddr_in from;
        socklen_t flen = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf, 0, (struct sockaddr *)&from, &flen);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fprintf(stderr, "flash_responder: idle, ending\n");
            break;
        }
        const void *reply = NULL;
        size_t rlen = 0;
        if (starts_with(buf, n, "UPD_UPLOAD") && n > 10 && buf[10] == 0) {
            ++blocks;
            ++expected;
            if (!block_is_right(buf, n, expected))
                in_order = 0;
            reply = ack; rlen = sizeof ack - 1;
        } else if (starts_with(buf, n, "UPD_PREPAR")) {
            expected = 0;
            in_order = 1;
            reply = ready; rlen = sizeof ready - 1;
        } else if (starts_with(buf, n, "UPD_START")) {
            if (in_order && expected == BENCH_BLOCKS)
                ++complete;
            else
                ++broken;
        } else if (starts_with(buf, n, "UPD_SEARCH_REQUEST")) {
            reply = response; rlen = sizeof response;
        } else if (starts_with(buf, n, "BENCH_QUIT")) {
            break;
        }
        if (reply)
            sendto(fd, reply, rlen, 0, (struct sockaddr *)&from, flen);
    }
    printf("responder complete=%ld broken=%ld blocks=%ld\n", complete, broken, blocks);
    close(fd);
    return 0;
}
