#include "common/Cp1252.h"
#include "common/ui/DeviceListView.h"
#include "common/DottedQuad.h"
#include "common/Error.h"
#include "common/SafeWrite.h"
#include "common/UdpSend.h"
#include "common/UdpSocket.h"
#include "common/ui/Handler.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/Pump.h"
#include "tests/support/Wine.h"

#include <QFile>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <gtest/gtest.h>
#include <iostream>

#ifdef Q_OS_WIN
#include <winsock2.h>
#endif

TEST(ErrorBoxText, AddsFullStopOnlyAfterCharactersThatSortAfterDot)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"Package-Größe zu hoch", "Package-Größe zu hoch."},
        {"Es wurden nicht alle Bytes gesendet.", "Es wurden nicht alle Bytes gesendet."},
        {"'' ist kein gültiger Integerwert", "'' ist kein gültiger Integerwert."},
        {"Fehler (5)", "Fehler (5)"},  // ')' sorts before '.'
        {"Fehler -", "Fehler -"},      // '-' sorts before '.'
        {"Nummer 7", "Nummer 7."},     // digits sort after '.'
        {"x/", "x/."},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::errorBoxText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ApplicationTitle, DefaultIsProgramNameWithFirstLetterKeptAndTheRestLowered)
{
    struct Case { const char *path; const char *title; };
    const Case cases[] = {
        {"/usr/bin/quvdirect", "quvdirect"},
        {"C:/Tools/quvdirect.exe", "quvdirect"},
        {"C:/Tools/QUVDIRECT.exe", "Quvdirect"},
        {"/opt/Quvdirect", "Quvdirect"},
        {"C:/Tools/qUVDIRECT.EXE", "quvdirect"},
        {"/opt/quv.direct.exe", "quv.direct"},     // only the last extension goes
        {"C:/Tools/Ärger.exe", "Ärger"},
        {"C:/Tools/ÄRGER.exe", "Ärger"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::defaultApplicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

// The handler boundary: what a handler raises becomes the error box's text, one box for
// each failing run, titled with the application title; a handler that runs through shows none.
TEST(Handler, RaisedErrorsBecomeOneErrorBoxEach)
{
    const struct {
        const char *what;
        std::function<void()> run;
        std::optional<QString> text;
    } cases[] = {
        {"quv::Error", [] { throw quv::Error(QStringLiteral("Socket-Fehler # 10013")); },
         QStringLiteral("Socket-Fehler # 10013")},
        {"bad_alloc", [] { throw std::bad_alloc(); }, QStringLiteral("Zu wenig Arbeitsspeicher")},
        {"std::exception", [] { throw std::runtime_error("kaputt"); }, QStringLiteral("kaputt")},
        {"nothing raised", [] {}, std::nullopt},
    };
    quv::setApplicationTitle(QStringLiteral("Quv4 - Test"));
    for (const auto &c : cases) {
        EXPECT_EQ(quv::errorRaisedBy(c.run), c.text) << c.what;
        quvtest::FakeDialogs dialogs;
        const auto slot = quv::handler(dialogs, nullptr, c.run);
        slot();
        slot();
        ASSERT_EQ(dialogs.boxes.size(), c.text ? 2u : 0u) << c.what;
        for (const auto &box : dialogs.boxes) {
            EXPECT_EQ(box.kind, quvtest::FakeDialogs::Box::Error) << c.what;
            EXPECT_EQ(box.caption, QStringLiteral("Quv4 - Test")) << c.what;
            EXPECT_EQ(box.text, quv::errorBoxText(*c.text)) << c.what;
        }
    }
    quv::setApplicationTitle(QString());
}

TEST(DottedQuad, ReadsDecimalGroupsWithLeadingZeros)
{
    struct Case { const char *text; const char *address; };
    const Case good[] = {
        {"192.168.010.001", "192.168.10.1"},
        {"192.168.001.250", "192.168.1.250"},
        {"010.000.000.007", "10.0.0.7"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"127.000.000.001", "127.0.0.1"},
        {"0001.2.3.4", "1.2.3.4"},
    };
    for (const Case &c : good) {
        const auto a = quv::parseDottedQuad(QString::fromLatin1(c.text));
        ASSERT_TRUE(a.has_value()) << c.text;
        EXPECT_EQ(a->toString(), QString::fromLatin1(c.address)) << c.text;
    }
    const char *bad[] = {"192.168.1", "1.2.3.4.5", "192.168.1.256", "", "1..2.3", "1.2.3.", ".1.2.3",
                         " 1.2.3.4", "1.2.3.4 ", "0x1.2.3.4", "+1.2.3.4", "1.2.3.-4", "a.b.c.d", "999.1.1.1",
                         "1.2.3.00000000000000000000004x"};
    for (const char *text : bad)
        EXPECT_FALSE(quv::parseDottedQuad(QString::fromLatin1(text)).has_value()) << text;
}

TEST(Cp1252, GermanTextAndEuroRoundTripUnknownBecomesQuestionMark)
{
    const QString name = QStringLiteral("Küche Süd – Straße €");
    const QByteArray bytes = quv::toCp1252(name);
    EXPECT_EQ(bytes.size(), name.size());
    EXPECT_EQ(uchar(bytes[1]), 0xFC);  // ü
    EXPECT_EQ(uchar(bytes.back()), 0x80);  // €
    EXPECT_EQ(quv::fromCp1252(bytes.constData(), bytes.size()), name);
    EXPECT_EQ(quv::toCp1252(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    // Every byte decodes to something that encodes back to the same byte.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(quv::toCp1252(quv::fromCp1252(all.constData(), all.size())), all);
}

TEST(WindowPlacement, MovesOnlyWhatWouldStandOutsideTheScreen)
{
    const QRect full(0, 0, 1920, 1080);
    struct Case { QRect frame; QRect area; QPoint expected; };
    const Case cases[] = {
        {QRect(233, 775, 1309, 317), QRect(0, 0, 1920, 1200), QPoint(233, 775)}, // fits: stays
        {QRect(233, 775, 1309, 317), full, QPoint(233, 763)},                     // lifted just enough
        {QRect(233, 775, 1309, 317), QRect(0, 0, 1366, 768), QPoint(57, 451)},    // small laptop
        {QRect(233, 775, 1309, 317), QRect(0, 0, 800, 600), QPoint(0, 283)},      // wider than the screen
        {QRect(-50, -20, 300, 200), full, QPoint(0, 0)},
        {QRect(2100, 10, 300, 200), QRect(1920, 0, 1280, 1024), QPoint(2100, 10)}, // second screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::placeWithin(c.frame, c.area), c.expected) << c.frame.x() << "," << c.frame.y();
}

// The scroll view a window too large for its screen gets: the room where the contents
// do not fit, their own size where they do, and a scroll bar's breadth across from
// the side that scrolls, which may make the other side scroll too.
TEST(WindowPlacement, ScrollViewTakesTheRoomTheContentsNeed)
{
    const QSize bars(15, 16); // vertical bar's width, horizontal bar's height
    struct Case { QSize contents; QSize room; QSize expected; };
    const Case cases[] = {
        {{500, 300}, {800, 600}, {500, 300}},   // fits: the contents' size
        {{800, 600}, {800, 600}, {800, 600}},   // fits exactly
        {{754, 646}, {1000, 560}, {769, 560}},  // too high: widened by the vertical bar
        {{1307, 315}, {798, 560}, {798, 331}},  // too wide: heightened by the horizontal bar
        {{754, 646}, {760, 560}, {760, 560}},   // the vertical bar leaves too little width
        {{810, 590}, {800, 600}, {800, 600}},   // the horizontal bar leaves too little height
        {{100, 100}, {5, 5}, {15, 16}},         // no room at all: a scroll bar's worth
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::scrollViewSize(c.contents, c.room, bars), c.expected)
            << c.contents.width() << "x" << c.contents.height() << " in " << c.room.width() << "x" << c.room.height();
}

// The selected line's address, however the selection came about: by the current line,
// cleared while the current line stays, or set on another line than the current one.
TEST(DeviceListView, SelectedAddressFollowsTheSelectionNotTheCurrentLine)
{
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    // The line's text is only shown: the address each line keeps is what counts.
    quv::appendDeviceLine(list, QStringLiteral("192.168.001.250 Saal"), QHostAddress(QStringLiteral("192.168.1.250")));
    quv::appendDeviceLine(list, QStringLiteral("010.000.000.007 Foyer"), QHostAddress(QStringLiteral("10.0.0.7")));
    quv::appendDeviceLine(list, QStringLiteral("999.999.999.999"), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(quv::selectedDeviceAddress(list).isNull());
    EXPECT_FALSE(quv::hasSelectedLine(list));

    list.setCurrentRow(1);
    EXPECT_EQ(quv::selectedDeviceAddress(list), QHostAddress(QStringLiteral("10.0.0.7")));
    EXPECT_TRUE(quv::hasSelectedLine(list));

    list.clearSelection(); // the current line stays, unselected
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(quv::selectedDeviceAddress(list).isNull());

    list.item(2)->setSelected(true); // selected without becoming current
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_EQ(quv::selectedDeviceAddress(list), QHostAddress(QStringLiteral("127.0.0.1")));

    list.clear();
    EXPECT_TRUE(quv::selectedDeviceAddress(list).isNull());
}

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

// A file written is read back and compared with what was meant to be in it: the same bytes
// pass, a changed byte, a shorter file or a file gone is refused with the file's name.
TEST(SafeWrite, TheFileReadBackMustHoldTheBytesWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("a.quv"));
    const QByteArray bytes(218, 'x');
    quv::writeFileSafely(name, bytes);
    EXPECT_NO_THROW(quv::checkWrittenFile(name, bytes));

    struct Case {
        const char *what;
        QByteArray onDisk; // empty: the file is gone
    };
    const Case cases[] = {
        {"a byte changed", QByteArray(217, 'x') + 'y'},
        {"shorter", QByteArray(100, 'x')},
        {"gone", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(name);
        if (!c.onDisk.isEmpty()) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.onDisk);
        }
        try {
            quv::checkWrittenFile(name, bytes);
            ADD_FAILURE() << "not refused";
        } catch (const quv::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("a.quv"))) << e.text().toStdString();
        }
    }
}
