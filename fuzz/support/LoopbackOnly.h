#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace quvfuzz {

// Every fuzz executable carries a guard on the system's datagram send calls (sendto,
// sendmsg, sendmmsg): a datagram to any address outside 127.0.0.0/8 and ::1 aborts the
// run before it leaves, whatever the code under test asks for. The guard also records
// what was sent, so that the targets can check it.
struct SentDatagram {
    quint32 ipv4 = 0;  // destination, host order (0 for ::1)
    quint16 port = 0;
    QByteArray data;
};

// What was sent since the last call.
std::vector<SentDatagram> takeSent();

// True for 127.0.0.0/8.
inline bool isLoopbackV4(quint32 ipv4) { return (ipv4 >> 24) == 127; }

} // namespace quvfuzz
