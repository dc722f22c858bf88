// search on loopback: the window's list rules, the answers kept while the gate stays open,
// the marks and warnings, and the choice of the adapters a search goes out through.
#include "tests/quvctl/CliSupport.h"

#include "tests/support/FakePeer.h"
#include "quvctl/Failure.h"
#include "quvctl/Search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quvctltest;
using quvtest::searchResponse;

namespace {

QStringList searchArgs(const ScriptedDevice &device, int timeoutMs)
{
    return QStringList{QStringLiteral("search"), QStringLiteral("--broadcast"), QStringLiteral("127.0.0.1")}
        + linkArgs(device, timeoutMs);
}

} // namespace

TEST(QuvctlSearch, EveryAnswerIsALineInArrivalOrderWithTheStatedAddress)
{
    ScriptedDevice device;
    device.script = [](const QByteArray &, ScriptedDevice &d) {
        d.reply(searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V1.00"));
        d.reply(QByteArray("QUV_SEARCH_RESPONS")); // one character short: no answer
        d.reply(searchResponse("UPD_SEARCH_RESPONSE", 192, 168, 1, 252, "Updater", "V9"));
        d.reply(searchResponse("QUV_SEARCH_RESPONSE", 10, 0, 0, 7, "", "V2.10"));
        d.reply(searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V1.00"));
    };
    const Result r = runCli(searchArgs(device, 300));
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    ASSERT_EQ(device.received.size(), 1u);
    EXPECT_EQ(device.received[0], QByteArray("QUV_SEARCH_REQUEST"));
    // Two answers under one address through one way in are two units: both lines are
    // marked and the address is warned of once. Without an adapter (a test's broadcast
    // address) the adapter column says "-", and so does the hardware address's (the
    // neighbour table has none on loopback).
    const QString doubled = QStringLiteral("2 Geräte antworten unter 192.168.1.250");
    EXPECT_EQ(r.out, QStringLiteral("192.168.001.250\tSaal\tV1.00\t-\t-\t%1\n"
                                    "010.000.000.007\t\tV2.10\t-\t-\t-\n"
                                    "192.168.001.250\tSaal\tV1.00\t-\t-\t%1\n").arg(doubled));
    EXPECT_EQ(r.err, QStringLiteral("Achtung: 2 Geräte antworten unter 192.168.1.250.\n"));

    const Result json = runCli(searchArgs(device, 300) << QStringLiteral("--json"));
    ASSERT_EQ(json.code, quvctl::ExitOk);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 3);
    const QJsonObject second = list[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("address")).toString(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(second.value(QStringLiteral("entry")).toString(), QStringLiteral("010.000.000.007 V2.10"));
    EXPECT_EQ(second.value(QStringLiteral("sender")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(second.value(QStringLiteral("unitsAtAddress")).toInt(), 1);
    EXPECT_EQ(second.value(QStringLiteral("marks")).toArray(), QJsonArray());
    EXPECT_TRUE(second.value(QStringLiteral("adapter")).isUndefined());
    EXPECT_EQ(list[0][QStringLiteral("unitsAtAddress")].toInt(), 2);
    EXPECT_EQ(list[0][QStringLiteral("marks")].toArray(), QJsonArray{doubled});
}

TEST(QuvctlSearch, AnswersAreListedUntilTheGateHasBeenQuietForOneInterval)
{
    ScriptedDevice device;
    QTimer later, tooLate;
    later.setSingleShot(true);
    tooLate.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &later, [&] {
        device.reply(searchResponse("QUV_SEARCH_RESPONSE", 10, 0, 0, 2, "zweites", ""));
        tooLate.start(2500); // more than one interval after the last datagram
    });
    QObject::connect(&tooLate, &QTimer::timeout, &tooLate,
                     [&] { device.reply(searchResponse("QUV_SEARCH_RESPONSE", 10, 0, 0, 3, "drittes", "")); });
    device.script = [&](const QByteArray &, ScriptedDevice &d) {
        d.reply(searchResponse("QUV_SEARCH_RESPONSE", 10, 0, 0, 1, "erstes", ""));
        later.start(600); // within the interval
    };
    const Result r = runCli(searchArgs(device, 1000));
    EXPECT_EQ(r.out, QStringLiteral("010.000.000.001\terstes\t\t-\t-\t-\n010.000.000.002\tzweites\t\t-\t-\t-\n"));
}

TEST(QuvctlSearch, NoAnswerIsADeviceFailure)
{
    ScriptedDevice device;
    const Result r = runCli(searchArgs(device, 200));
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.out.isEmpty());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << r.err.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Kein Gerät hat geantwortet."));
    EXPECT_TRUE(lines.contains(QStringLiteral("Mögliche Ursachen:"))) << r.err.toStdString();
}

namespace {

devicelink::NetworkInterface iface(const char *name, int index, std::initializer_list<const char *> ips, bool up = true,
                                   bool loopback = false, bool pointToPoint = false)
{
    devicelink::NetworkInterface n{QString::fromLatin1(name), index, up, loopback, pointToPoint, {}};
    for (const char *ip : ips) {
        const QHostAddress a(QString::fromLatin1(ip));
        n.addresses.push_back({a, a.protocol() == QAbstractSocket::IPv4Protocol ? 24 : 64});
    }
    return n;
}

// A laptop on site: Wi-Fi and a cable with two addresses, a VPN, a dock that is down,
// loopback and an adapter with IPv6 only.
std::vector<devicelink::NetworkInterface> laptop()
{
    return {iface("lo", 1, {"127.0.0.1"}, true, true),
            iface("wlan", 2, {"10.0.0.5"}),
            iface("lan", 3, {"192.168.1.10", "192.168.50.10", "fe80::1"}),
            iface("tun0", 4, {"10.8.0.2"}, true, false, true),
            iface("dock", 5, {"172.16.0.2"}, false),
            iface("v6", 6, {"fe80::2"})};
}

} // namespace

TEST(QuvctlSearch, InterfaceNamesChooseTheAdaptersTheSearchGoesOutThrough)
{
    struct Case {
        QStringList names;
        std::vector<int> chosen; // indexes; empty: a usage failure
    };
    const std::vector<Case> cases{
        {{}, {1, 2, 3, 4, 5, 6}}, // no names: every interface, the search itself leaves out what it cannot ask
        {{QStringLiteral("lan")}, {3}},
        {{QStringLiteral("LAN")}, {3}},
        {{QStringLiteral("192.168.50.10")}, {3}},
        {{QStringLiteral(" 10.0.0.5 ")}, {2}},
        {{QStringLiteral("lan"), QStringLiteral("wlan")}, {2, 3}},
        {{QStringLiteral("lan"), QStringLiteral("192.168.1.10")}, {3}},
        {{QStringLiteral("eth9")}, {}},
        {{QStringLiteral("lo")}, {}},
        {{QStringLiteral("127.0.0.1")}, {}},
        {{QStringLiteral("tun0")}, {}},
        {{QStringLiteral("dock")}, {}},
        {{QStringLiteral("v6")}, {}},
        {{QStringLiteral("fe80::1")}, {}},
        {{QStringLiteral("192.168.1.11")}, {}},
        {{QStringLiteral("lan"), QStringLiteral("eth9")}, {}},
        {{QString()}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char('|')).toStdString());
        if (c.chosen.empty()) {
            try {
                quvctl::chosenInterfaces(laptop(), c.names);
                ADD_FAILURE() << "no failure";
            } catch (const quvctl::Failure &f) {
                EXPECT_EQ(f.code(), quvctl::ExitUsage);
                EXPECT_TRUE(f.text().startsWith(QStringLiteral("--interface %1: kein aktiver Netzwerkadapter").arg(c.names.last())))
                    << f.text().toStdString();
                EXPECT_TRUE(f.text().endsWith(QStringLiteral("Vorhanden: wlan (10.0.0.5), lan (192.168.1.10)")))
                    << f.text().toStdString();
            }
            continue;
        }
        std::vector<int> got;
        for (const devicelink::NetworkInterface &n : quvctl::chosenInterfaces(laptop(), c.names))
            got.push_back(n.index);
        EXPECT_EQ(got, c.chosen);
    }
}

TEST(QuvctlSearch, AnUnknownInterfaceIsAUsageErrorBeforeAnythingIsSent)
{
    ScriptedDevice device;
    const Result r = runCli(QStringList{QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("lan"),
                                        QStringLiteral("--interface"), QStringLiteral("eth9")}
                                + linkArgs(device, 200),
                            false, laptop);
    EXPECT_EQ(r.code, quvctl::ExitUsage);
    EXPECT_EQ(r.err, QStringLiteral("quvctl search: --interface eth9: kein aktiver Netzwerkadapter mit IPv4-Adresse "
                                    "heißt so oder hat diese Adresse. Vorhanden: wlan (10.0.0.5), lan (192.168.1.10)\n"));
    const Result notAll = runCli({QStringLiteral("flash"), QStringLiteral("fw.fir"), QStringLiteral("192.168.1.250"),
                                  QStringLiteral("--interface"), QStringLiteral("lan")},
                                 false, laptop);
    EXPECT_EQ(notAll.code, quvctl::ExitUsage);
    EXPECT_TRUE(notAll.err.contains(QStringLiteral("--interface nur mit --all"))) << notAll.err.toStdString();
    // --force names addresses given: with --all there is none to name.
    const Result forceAll = runCli({QStringLiteral("flash"), QStringLiteral("fw.fir"), QStringLiteral("--all"),
                                    QStringLiteral("--force")},
                                   false, laptop);
    EXPECT_EQ(forceAll.code, quvctl::ExitUsage);
    EXPECT_TRUE(forceAll.err.contains(QStringLiteral("--force nur mit ADRESSE..."))) << forceAll.err.toStdString();
    EXPECT_TRUE(device.received.empty());
}
