#pragma once

#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/LoopbackOnly.h"

#include "common/Error.h"
#include "devicelink/DeviceLink.h"

#include <QByteArray>
#include <QHostAddress>
#include <vector>

namespace quvfuzz {

// What one datagram did in a device link: whether its handling raised a quv::Error, what
// the link sent meanwhile, and what the target's record of the signals (Told) held before.
template<typename Told>
struct ReceiveStep {
    bool raised = false;
    std::vector<SentDatagram> sent;
    Told before;
};

// Hands a datagram to the link as its endpoint does, the gate's timer stopped first so
// that its restart shows (told, the record the link's signals fill, is read after that
// stop), and checks what holds for every program's link: the handling raises exactly when
// mustRaise says; a handled datagram restarts the gate once, with its whole interval, and
// one whose handling raised is not handled (told.handled counts datagramHandled).
template<typename Told>
ReceiveStep<Told> receiveDatagram(devicelink::DeviceLink &link, const QByteArray &bytes, const QHostAddress &sender,
                                  bool mustRaise, const Told &told)
{
    link.gate().stop();
    ReceiveStep<Told> step;
    step.before = told;
    try {
        link.receive(bytes, sender);
    } catch (const quv::Error &) {
        step.raised = true;
    }
    step.sent = takeSent();
    const int handled = told.handled - step.before.handled;
    FUZZ_CHECK(step.raised == mustRaise, "raised %d, expected %d", step.raised, mustRaise);
    FUZZ_CHECK(link.gate().isRunning() == !step.raised && handled == (step.raised ? 0 : 1),
               "gate running %d, handled %d times, raised %d", link.gate().isRunning(), handled, step.raised);
    FUZZ_CHECK(step.raised || link.gate().remainingTime() > link.gate().interval() - 1000,
               "gate restarted with %d ms left", link.gate().remainingTime());
    return step;
}

} // namespace quvfuzz
