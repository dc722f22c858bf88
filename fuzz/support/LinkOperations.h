#pragma once

#include "fuzz/support/ByteReader.h"

#include "devicelink/ReplyGate.h"

#include <functional>

namespace quvfuzz {

// What a target of a device link does for each operation of its input.
struct LinkTarget {
    // A datagram from a sender the input picks: of any bytes, or one of the keywords with a tail.
    std::function<void(ByteReader &)> anyDatagram;
    std::function<void(ByteReader &)> keywordDatagram;
    // A line of the device list selected (or none).
    std::function<void(ByteReader &)> select;
    // The gate's timer ran out.
    std::function<void()> expiry;
    // A command the program's window or quvctl gives.
    std::function<void(ByteReader &)> command;
};

// Up to 64 operations until the input ends, each chosen by one byte: 0 a datagram of any
// bytes, 1 a keyword datagram, 2 the gate's AwaitingReply set to bit 0 of the next byte,
// 3 a selection, 4 the gate's expiry, 5 a command. The count bounds a run however long
// the input.
inline void runLinkOperations(ByteReader &in, devicelink::ReplyGate &gate, const LinkTarget &target)
{
    for (int ops = 0; ops < 64 && !in.atEnd(); ++ops) {
        switch (in.u8() % 6) {
        case 0:
            target.anyDatagram(in);
            break;
        case 1:
            target.keywordDatagram(in);
            break;
        case 2:
            gate.setAwaitingReply(in.u8() & 1);
            break;
        case 3:
            target.select(in);
            break;
        case 4:
            target.expiry();
            break;
        default:
            target.command(in);
            break;
        }
    }
}

} // namespace quvfuzz
