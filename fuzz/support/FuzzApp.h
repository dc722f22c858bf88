#pragma once

#include "devicelink/Endpoint.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace quvfuzz {

// The application every target runs in (no widgets, no platform plugin); made once, on
// first use.
void ensureApplication();

// A loopback port that nobody listens on: bound for a moment, then given back.
quint16 closedLoopbackPort();

// The link settings of the fuzzers: a free local port, every datagram to the closed
// loopback port, the "broadcast" to 127.0.0.1. With the send guard (LoopbackOnly) this
// keeps every datagram on this machine.
devicelink::LinkSettings loopbackLink();

// A private folder for the files a target writes, removed at exit.
QString scratchDir();

// Delivers posted events (deferred deletes) without polling sockets or
// timers, so that nothing from outside the input reaches the code under test.
void settle();

} // namespace quvfuzz

// A broken invariant: print where and why, then abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n  ", __FILE__, __LINE__, #cond);   \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
