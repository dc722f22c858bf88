#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>
#include <QtGlobal>

class QUdpSocket;

namespace quv {

// Opens the Qt socket as a send-only IPv4 UDP socket whose local port the system picks.
// On Linux the socket stays unbound until the first datagram leaves (Qt offers no way to
// get a descriptor without binding); on Windows Qt binds it to any address and a port of
// the system's choice at once (see bindUdpSocket). Raises "Socket-Fehler # <n>", a line
// break and the system's text when the system refuses.
void openUnboundUdpSocket(QUdpSocket &socket);

// Binds the Qt socket, which must be unconnected, as a new IPv4 UDP socket to the address
// and port, shared with no other socket (exclusively on Windows, no reuse flag elsewhere).
// A port held by another socket raises "Socket konnte nicht gebunden werden. Adresse und
// Port werden bereits benutzt.", any other refusal "Socket-Fehler # <n>", a line break
// and the system's text, n being errno (WSAGetLastError on Windows; see
// windowsBindErrorText).
//
// On Linux the bind is the system's own and the socket is handed to Qt. On Windows Qt
// creates and binds the socket itself: Qt 6.4's Windows socket engine leaves its
// WSASendMsg/WSARecvMsg pointers unset for a socket it adopts and calls them on the first
// datagram. After the bind the socket's ICMP reset reports are switched off there
// (SIO_UDP_CONNRESET, which Qt switches on).
void bindUdpSocket(QUdpSocket &socket, const QHostAddress &address, quint16 port);

// The text of a bind that Qt's Windows socket engine refused, from Qt's error, the number
// Qt's failed bind left in WSAGetLastError (0 when none) and Qt's own text: a port held
// by another socket (Qt's AddressInUseError) the fixed in-use text; a port that Windows
// keeps for itself (WSAEACCES 10013, Qt's SocketAccessError: ranges reserved for Hyper-V
// or WSL, a security suite's block) "Socket-Fehler # 10013", a line break and "Port von
// Windows reserviert oder gesperrt"; anything else "Socket-Fehler # <n>" with the system's
// text, or with Qt's error and text where the system left no number.
QString windowsBindErrorText(QAbstractSocket::SocketError error, int number, const QString &qtText);

} // namespace quv
