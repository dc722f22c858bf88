#include "common/Error.h"
#include "common/UdpSend.h"
#include "common/UdpSocket.h"
#include "tests/support/Pump.h"
#include "tests/support/Wine.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>

#ifdef Q_OS_WIN
#include <winsock2.h>
#endif

// The bind reports the system's error number: an address that is no local one (from the
// documentation range; a bind sends nothing) gives EADDRNOTAVAIL, a port held by another
// socket the fixed German text.
TEST(UdpBind, RefusalsCarryTheSystemsNumberOrTheInUseText)
{
    QUdpSocket first;
    quv::bindUdpSocket(first, QHostAddress(QHostAddress::LocalHost), 0);
    EXPECT_EQ(first.state(), QAbstractSocket::BoundState);
    ASSERT_NE(first.localPort(), 0);

    QUdpSocket second;
    try {
        quv::bindUdpSocket(second, QHostAddress(QHostAddress::LocalHost), first.localPort());
        ADD_FAILURE() << "second bind on a held port succeeded";
    } catch (const quv::Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."));
    }
    EXPECT_EQ(second.state(), QAbstractSocket::UnconnectedState);
    // Not even a socket that asks to share the port gets it (on Windows a bind with
    // SO_REUSEADDR would take over a port not held exclusively).
    QUdpSocket sharing;
    EXPECT_FALSE(sharing.bind(QHostAddress(QHostAddress::LocalHost), first.localPort(),
                              QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));

    if (quvtest::underWine()) {
        std::cout << "Not checked under Wine, the foreign address: Wine lets a socket bind an address that no "
                     "interface carries, which Windows refuses with WSAEADDRNOTAVAIL\n";
        return;
    }
    QUdpSocket elsewhere;
    try {
        quv::bindUdpSocket(elsewhere, QHostAddress(QStringLiteral("192.0.2.1")), 0);
        ADD_FAILURE() << "bind to a foreign address succeeded";
    } catch (const quv::Error &e) {
#ifdef Q_OS_WIN
        const int notAvailable = WSAEADDRNOTAVAIL;
#else
        const int notAvailable = EADDRNOTAVAIL;
#endif
        EXPECT_EQ(e.text(), QStringLiteral("Socket-Fehler # %1\n%2").arg(notAvailable).arg(qt_error_string(notAvailable)));
#ifdef Q_OS_LINUX
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Socket-Fehler # 99\n"))) << e.text().toStdString();
#endif
    }
}

// Windows: a datagram to a port nobody listens on brings back an ICMP "port unreachable",
// which Windows reports, unless switched off, as WSAECONNRESET 10054 on the socket's next
// receive or send. Neither may fail here: the unit that did not listen is simply silent.
TEST(UdpBind, ASendToAPortNobodyListensOnLeavesTheSocketWorking)
{
    const QHostAddress local(QHostAddress::LocalHost);
    quint16 closedPort = 0;
    {
        QUdpSocket gone;
        ASSERT_TRUE(gone.bind(local, 0));
        closedPort = gone.localPort();
    }
    QUdpSocket socket;
    quv::bindUdpSocket(socket, local, 0);
#ifdef Q_OS_WIN
    // The system takes the switch (Windows refuses a wrong code or buffer with WSAEINVAL).
    EXPECT_TRUE(quv::switchOffConnectionResetReports(socket));
#endif
    if (quvtest::underWine())
        std::cout << "Not shown under Wine: Wine reports no ICMP port unreachable on a UDP socket (Linux tells an "
                     "unconnected socket of no ICMP error), so the rounds below pass there with the report on too; "
                     "on Windows the first receive after the send fails with 10054 unless it is off\n";
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(local, 0));

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_NO_THROW(quv::sendDatagram(socket, QByteArrayLiteral("ping"), local, closedPort));
        // Time for the ICMP answer to come back before the next datagram arrives.
        quvtest::pumpFor(100);
        ASSERT_EQ(peer.writeDatagram(QByteArrayLiteral("hello"), local, socket.localPort()), 5);
        ASSERT_TRUE(quvtest::pumpUntil([&] { return socket.hasPendingDatagrams(); }, 3000));
        const QNetworkDatagram datagram = socket.receiveDatagram(64);
        EXPECT_TRUE(datagram.isValid()) << socket.errorString().toStdString();
        EXPECT_EQ(datagram.data(), QByteArrayLiteral("hello"));
        EXPECT_NO_THROW(quv::sendDatagram(socket, QByteArrayLiteral("back"), local, peer.localPort()));
        ASSERT_TRUE(quvtest::pumpUntil([&] { return peer.hasPendingDatagrams(); }, 3000));
        EXPECT_EQ(peer.receiveDatagram(64).data(), QByteArrayLiteral("back"));
    }
}

// What a bind that Qt's Windows socket engine refused says: "in use" from Qt's own error
// whatever number the system left, the port Windows keeps for itself in German, any other
// refusal with the system's number and text (Qt's where the system left none).
TEST(UdpBind, WindowsRefusalsAreNamedFromQtsError)
{
    const QString inUse = QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.");
    const QString reserved = QStringLiteral("Socket-Fehler # 10013\nPort von Windows reserviert oder gesperrt");
    struct Case {
        QAbstractSocket::SocketError error;
        int number;
        QString expected;
    };
    const Case cases[] = {
        {QAbstractSocket::AddressInUseError, 10048, inUse},
        {QAbstractSocket::AddressInUseError, 10022, inUse}, // WSAEINVAL: Qt counts it as in use
        {QAbstractSocket::AddressInUseError, 0, inUse},
        {QAbstractSocket::SocketAccessError, 10013, reserved},
        {QAbstractSocket::SocketAccessError, 0, reserved},
        {QAbstractSocket::SocketAddressNotAvailableError, 10049,
         QStringLiteral("Socket-Fehler # 10049\n") + qt_error_string(10049)},
        {QAbstractSocket::UnknownSocketError, 10055, QStringLiteral("Socket-Fehler # 10055\n") + qt_error_string(10055)},
        {QAbstractSocket::UnknownSocketError, 0, QStringLiteral("Socket-Fehler # -1\nQt's text")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " " << c.number);
        EXPECT_EQ(quv::windowsBindErrorText(c.error, c.number, QStringLiteral("Qt's text")), c.expected);
    }
}

// A send the system refuses raises its text, and the refused datagram leaves nothing
// behind: one too long for UDP, one to a broadcast address from a socket without
// broadcast permission (EACCES, the system's number and text), then a plain one that the
// peer gets whole, from both kinds of socket the programs open.
TEST(UdpSend, RefusalsAreNamedAndTheNextSendArrivesWhole)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QHostAddress local(QHostAddress::LocalHost);

    QUdpSocket bound;
    quv::bindUdpSocket(bound, local, 0);
    QUdpSocket unbound;
    quv::openUnboundUdpSocket(unbound);
    for (QUdpSocket *socket : {&bound, &unbound}) {
        ASSERT_TRUE(quv::setBroadcastPermission(*socket, false));
        const struct {
            QByteArray payload;
            QHostAddress to;
            QString text; // its start
        } refusals[] = {
            {QByteArray(70000, 'x'), local, QStringLiteral("Package-Größe zu hoch")},
#ifndef Q_OS_WIN
            {QByteArrayLiteral("b"), QHostAddress(QStringLiteral("127.255.255.255")),
             QStringLiteral("Socket-Fehler # %1\n").arg(EACCES)},
#endif
        };
        for (const auto &r : refusals) {
            try {
                quv::sendDatagram(*socket, r.payload, r.to, peer.localPort());
                ADD_FAILURE() << "sent " << r.payload.size() << " bytes";
            } catch (const quv::Error &e) {
                EXPECT_TRUE(e.text().startsWith(r.text)) << e.text().toStdString();
            }
        }
        const QByteArray block(1041, 'b');
        quv::sendDatagram(*socket, block, local, peer.localPort());
        ASSERT_TRUE(quvtest::pumpUntil([&] { return peer.hasPendingDatagrams(); }, 3000));
        EXPECT_EQ(peer.receiveDatagram(2048).data(), block);
        EXPECT_FALSE(peer.hasPendingDatagrams());
    }
}
