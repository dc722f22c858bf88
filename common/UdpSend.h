#pragma once

#include <QByteArray>
#include <QHostAddress>

class QUdpSocket;

namespace quv {

// Sends one datagram and raises quv::Error when the system refuses it:
// "Package-Größe zu hoch" for a datagram too long for the network,
// "Es wurden nicht alle Bytes gesendet." when fewer bytes left than given, and
// "Socket-Fehler # <n>" with a line break and the system's text for anything else.
void sendDatagram(QUdpSocket &socket, const QByteArray &payload, const QHostAddress &to, quint16 port);

// The same, leaving through the interface with the system index interfaceIndex and with
// the source address source (IP_PKTINFO on Linux and on Windows; on Windows the socket's
// outgoing interface, IP_UNICAST_IF, for this send too), whatever adapter the routing
// table would pick for the destination. A destination without a route through that
// interface counts as on its link on Linux; Windows, which keeps to the strong host model
// since Vista (a datagram leaves only through the interface that holds its source
// address, looked up in that interface's routes), may refuse it with its number. An
// interface that does not exist fails the send with the system's number.
void sendDatagramVia(QUdpSocket &socket, const QByteArray &payload, const QHostAddress &to, quint16 port,
                     int interfaceIndex, const QHostAddress &source);

// Asks the system to tell, with every datagram received, the interface it came in on
// (IP_PKTINFO). Qt asks for it on the sockets it creates itself, not on one it adopts.
bool receivePacketInformation(QUdpSocket &socket);

// The system's last socket error number (errno, or WSAGetLastError on Windows).
int lastSocketErrorNumber();

// The "Socket-Fehler" text for an error number and the system's text.
QString socketErrorText(int number, const QString &systemText);

// Switches off the system's report of an ICMP "port unreachable" on the socket
// (SIO_UDP_CONNRESET on Windows, where a datagram sent to a port nobody listens on makes
// the socket's next receive fail with WSAECONNRESET 10054; Qt 6.4 switches the report on
// for every UDP socket it creates). Elsewhere there is nothing to switch: an unconnected
// UDP socket is told of no ICMP error. The socket must have a descriptor.
bool switchOffConnectionResetReports(QUdpSocket &socket);

// Turns broadcast permission on or off on the socket itself (Qt switches it on for
// every UDP socket it creates). The socket must have a descriptor.
bool setBroadcastPermission(QUdpSocket &socket, bool allowed);

} // namespace quv
