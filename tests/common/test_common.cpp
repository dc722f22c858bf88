#include "common/Cp1252.h"
#include "common/ui/DeviceListView.h"
#include "common/DottedQuad.h"
#include "common/Error.h"
#include "common/SafeWrite.h"
#include "common/UdpSocket.h"
#include "common/ui/ErrorBox.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/Wine.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cerrno>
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
