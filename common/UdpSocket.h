#pragma once

#include <QHostAddress>
#include <QtGlobal>

class QUdpSocket;

namespace quv {

// Creates an IPv4 UDP socket without binding it, so that the system picks its local
// port when the first datagram leaves. Qt offers no way to get a descriptor without
// binding. Returns -1 and sets errorNumber when the system refuses.
qintptr createUnboundUdpSocket(int &errorNumber);

// Binds a new IPv4 UDP socket to the address and port, shared with no other socket
// (exclusively on Windows, no reuse flag elsewhere), and hands it to the Qt socket, which
// must be unconnected. The bind is the system's own, so that its error number is known:
// a port held by another socket raises "Socket konnte nicht gebunden werden. Adresse und
// Port werden bereits benutzt.", any other refusal "Socket-Fehler # <n>", a line break
// and the system's text, n being errno (WSAGetLastError on Windows).
void bindUdpSocket(QUdpSocket &socket, const QHostAddress &address, quint16 port);

} // namespace quv
