// search on loopback: the window's list rules, the answers kept while the gate stays open,
// and the merge by stated address when interfaces are searched too.
#include "tests/quvctl/CliSupport.h"
#include "tests/support/Wine.h"

#include "tests/support/FakePeer.h"
#include "quvctl/Failure.h"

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
    EXPECT_EQ(r.out, QStringLiteral("192.168.001.250\tSaal\tV1.00\n"
                                    "010.000.000.007\t\tV2.10\n"
                                    "192.168.001.250\tSaal\tV1.00\n"));

    const Result json = runCli(searchArgs(device, 300) << QStringLiteral("--json"));
    ASSERT_EQ(json.code, quvctl::ExitOk);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 3);
    const QJsonObject second = list[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("address")).toString(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(second.value(QStringLiteral("entry")).toString(), QStringLiteral("010.000.000.007 V2.10"));
    EXPECT_EQ(second.value(QStringLiteral("sender")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(second.value(QStringLiteral("interfaces")).isUndefined());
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
    EXPECT_EQ(r.out, QStringLiteral("010.000.000.001\terstes\t\n010.000.000.002\tzweites\t\n"));
}

TEST(QuvctlSearch, NoAnswerIsADeviceFailure)
{
    ScriptedDevice device;
    const Result r = runCli(searchArgs(device, 200));
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("Kein Gerät hat geantwortet (200 ms gewartet)."))) << r.err.toStdString();
}

TEST(QuvctlSearch, WithInterfacesEachDeviceIsListedOnceWithTheInterfacesItAnsweredOn)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    // Device A hears the "broadcast" and interface a's directed broadcast; device B hears
    // interface b's only and answers from an address no interface's subnet holds.
    ScriptedDevice a;
    ScriptedDevice b(QHostAddress(QStringLiteral("127.0.0.2")), a.port());
    a.script = [](const QByteArray &, ScriptedDevice &d) {
        d.reply(searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V1.00"));
    };
    QUdpSocket elsewhere;
    ASSERT_TRUE(elsewhere.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    b.script = [&](const QByteArray &, ScriptedDevice &d) {
        elsewhere.writeDatagram(searchResponse("QUV_SEARCH_RESPONSE", 10, 1, 1, 9, "Foyer", "V2"), d.lastSender(),
                                d.lastSenderPort());
        d.reply(searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 251, "B\xFC" "hne", "V3"));
    };
    const quvctl::InterfaceSource interfaces = [] {
        return std::vector<quvctl::SearchInterface>{
            {QStringLiteral("lo-a"), QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("127.0.0.1")), 32},
            {QStringLiteral("lo-b"), QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.2")), 32},
        };
    };
    const QStringList call = searchArgs(a, 300) << QStringLiteral("--all-interfaces");
    const Result r = runCli(call, false, interfaces);
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    EXPECT_EQ(a.received, (std::vector<QByteArray>{"QUV_SEARCH_REQUEST", "QUV_SEARCH_REQUEST"}));
    EXPECT_EQ(b.received, (std::vector<QByteArray>{"QUV_SEARCH_REQUEST"}));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("192.168.001.250\tSaal\tV1.00\tlo-a")));
    EXPECT_TRUE(lines.contains(QStringLiteral("192.168.001.251\tBühne\tV3\tlo-b")));
    EXPECT_TRUE(lines.contains(QStringLiteral("010.001.001.009\tFoyer\tV2\t-")));

    const Result json = runCli(call + QStringList{QStringLiteral("--json")}, false, interfaces);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 3);
    for (const QJsonValue &v : list) {
        if (v[QStringLiteral("address")] == QStringLiteral("192.168.1.250")) {
            EXPECT_EQ(v[QStringLiteral("interfaces")].toArray(), QJsonArray{QStringLiteral("lo-a")});
        }
    }
}
