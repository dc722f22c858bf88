#pragma once

#include <QtGlobal>

namespace quvdirect {

// Creates an IPv4 UDP socket without binding it, so that the system picks its local
// port when the first datagram leaves. Qt offers no way to get a descriptor without
// binding. Returns -1 and sets errorNumber when the system refuses.
qintptr createUnboundUdpSocket(int &errorNumber);

} // namespace quvdirect
