/* Starts a program under an X server and tells, from outside the program, when its
 * window was shown: the X server reports the mapping of the program's top-level window
 * (SubstructureNotify on the root) and the first drawing into it (DAMAGE extension).
 * After a settling time the program is ended and its peak resident memory taken from
 * the kernel's accounting of the reaped child (wait4, as /usr/bin/time -v does).
 *
 * Usage: startup_probe SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...]
 * Prints "map_ms=M paint_ms=P maxrss_kb=K" and exits 0, or exits 1 when the window was
 * not drawn within TIMEOUT_MS (the program is then killed). */
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char **environ;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
}

#define MAX_WINDOWS 256

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: startup_probe SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    int settle_ms = atoi(argv[1]);
    int timeout_ms = atoi(argv[2]);

    int screen_number = 0;
    xcb_connection_t *c = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "startup_probe: no X server\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&it);
    xcb_window_t root = it.data->root;

    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        fprintf(stderr, "startup_probe: the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    /* A round trip, so that the event mask is in force before the program starts. */
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));

    xcb_window_t watched[MAX_WINDOWS];
    int nwatched = 0;
    xcb_window_t shown = XCB_NONE;
    double t_map = -1, t_paint = -1;

    double t0 = now_ms();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[3], NULL, NULL, argv + 3, environ) != 0) {
        fprintf(stderr, "startup_probe: cannot start %s\n", argv[3]);
        return 2;
    }

    int fd = xcb_get_file_descriptor(c);
    while (t_paint < 0) {
        double left = timeout_ms - (now_ms() - t0);
        if (left <= 0)
            break;
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, (int)left + 1);
        xcb_generic_event_t *ev;
        while ((ev = xcb_poll_for_event(c)) != NULL) {
            double t = now_ms() - t0;
            uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                xcb_create_notify_event_t *e = (xcb_create_notify_event_t *)ev;
                if (e->parent == root && nwatched < MAX_WINDOWS) {
                    /* Every drawing into the window from now on is reported. */
                    xcb_damage_create(c, xcb_generate_id(c), e->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                    watched[nwatched++] = e->window;
                    xcb_flush(c);
                }
            } else if (type == XCB_MAP_NOTIFY) {
                xcb_map_notify_event_t *e = (xcb_map_notify_event_t *)ev;
                if (e->event == root && shown == XCB_NONE && !e->override_redirect) {
                    int known = 0;
                    for (int i = 0; i < nwatched; ++i)
                        known |= watched[i] == e->window;
                    if (!known) {
                        xcb_damage_create(c, xcb_generate_id(c), e->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                        xcb_flush(c);
                    }
                    shown = e->window;
                    t_map = t;
                }
            } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
                xcb_damage_notify_event_t *e = (xcb_damage_notify_event_t *)ev;
                if (shown != XCB_NONE && e->drawable == shown && t_paint < 0)
                    t_paint = t;
            }
            free(ev);
        }
        if (xcb_connection_has_error(c))
            break;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "startup_probe: %s ended before its window was drawn\n", argv[3]);
            return 1;
        }
    }

    if (t_paint >= 0 && settle_ms > 0)
        usleep((useconds_t)settle_ms * 1000);
    kill(pid, t_paint >= 0 ? SIGTERM : SIGKILL);
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    xcb_disconnect(c);
    if (t_paint < 0) {
        fprintf(stderr, "startup_probe: %s showed no window within %d ms\n", argv[3], timeout_ms);
        return 1;
    }
    printf("map_ms=%.2f paint_ms=%.2f maxrss_kb=%ld\n", t_map, t_paint, usage.ru_maxrss);
    return 0;
}
