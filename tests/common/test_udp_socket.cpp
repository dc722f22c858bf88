#include "common/Error.h"
#include "common/UdpSocket.h"
#include "tests/support/Wine.h"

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
