#include "quvsim/SimOptions.h"

#include <gtest/gtest.h>

using namespace quvsim;

namespace {

ParseOutcome parse(QStringList args, SimOptions &options, QString *error = nullptr)
{
    args.prepend(QStringLiteral("quvsim"));
    return parseOptions(args, options, error);
}

QStringList addresses(const SimOptions &options)
{
    QStringList out;
    for (const DeviceIdentity &d : options.devices)
        out << d.address.toString();
    return out;
}

} // namespace

TEST(SimOptionsParse, DevicesFromListAndFromRange)
{
    SimOptions o;
    ASSERT_EQ(parse({}, o), ParseOutcome::Run);
    EXPECT_EQ(addresses(o), QStringList{QStringLiteral("192.168.1.250")});
    EXPECT_EQ(o.port, 5044);
    EXPECT_EQ(o.directPort, 5047);
    EXPECT_TRUE(o.wildcard);

    ASSERT_EQ(parse({QStringLiteral("--devices"), QStringLiteral("4"), QStringLiteral("--first-address"),
                     QStringLiteral("10.0.0.253")}, o),
              ParseOutcome::Run);
    EXPECT_EQ(addresses(o), (QStringList{QStringLiteral("10.0.0.253"), QStringLiteral("10.0.0.254"),
                                         QStringLiteral("10.0.1.1"), QStringLiteral("10.0.1.2")}));

    ASSERT_EQ(parse({QStringLiteral("--device"), QStringLiteral("192.168.050.209,Saal,V2"), QStringLiteral("--device"),
                     QStringLiteral("192.168.1.250,"), QStringLiteral("--answer-from"),
                     QStringLiteral("*@192.168.1.250=192.168.1.99"), QStringLiteral("--no-wildcard")}, o),
              ParseOutcome::Run);
    ASSERT_EQ(o.devices.size(), 2u);
    EXPECT_EQ(o.devices[0].address.toString(), QStringLiteral("192.168.50.209"));
    EXPECT_EQ(o.devices[0].name, QByteArray("Saal"));
    EXPECT_EQ(o.devices[0].version, QByteArray("V2"));
    EXPECT_EQ(o.devices[1].name, QByteArray()) << "an empty name stays empty";
    EXPECT_FALSE(o.wildcard);
    const auto bound = boundAddresses(o);
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[2].toString(), QStringLiteral("192.168.1.99"));
}

TEST(SimOptionsParse, BadCommandLinesGiveAMessage)
{
    const QStringList cases[] = {
        {QStringLiteral("--devices"), QStringLiteral("0")},
        {QStringLiteral("--devices"), QStringLiteral("10001")},
        {QStringLiteral("--devices"), QStringLiteral("2"), QStringLiteral("--first-address"), QStringLiteral("255.255.255.254")},
        {QStringLiteral("--device"), QStringLiteral("1.2.3.4"), QStringLiteral("--device"), QStringLiteral("1.2.3.004")},
        {QStringLiteral("--device"), QStringLiteral("0.0.0.0")},
        {QStringLiteral("--device"), QStringLiteral("224.0.0.1")},
        {QStringLiteral("--device"), QStringLiteral("1.2.3.4,") + QString(40, QLatin1Char('n'))},
        {QStringLiteral("--device"), QStringLiteral("1.2.3.4,a,b,c")},
        {QStringLiteral("--port"), QStringLiteral("5047")},
        {QStringLiteral("--port"), QStringLiteral("0")},
        {QStringLiteral("--direct-port"), QStringLiteral("x")},
        {QStringLiteral("--search-spread"), QStringLiteral("-5")},
        {QStringLiteral("--drop"), QStringLiteral("QUV_SEARCH_RESPONSE@10.9.9.9")},   // no such device
        {QStringLiteral("--answer-from"), QStringLiteral("*=0.0.0.0")},
        {QStringLiteral("--frobnicate")},
        {QStringLiteral("stray")},
    };
    for (const QStringList &args : cases) {
        SimOptions o;
        QString error;
        EXPECT_EQ(parse(args, o, &error), ParseOutcome::Error) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(error.isEmpty()) << args.join(QLatin1Char(' ')).toStdString();
    }
    SimOptions o;
    EXPECT_EQ(parse({QStringLiteral("--help")}, o), ParseOutcome::Help);
}

TEST(SimOptionsParse, ALineTheParserRefusesIsNamedInOurOwnWords)
{
    const struct {
        QStringList args;
        const char *error;
    } cases[] = {
        {{QStringLiteral("--frobnicate=1")}, "--frobnicate=1: no such option"},
        {{QStringLiteral("--no-wildcard=yes")}, "--no-wildcard: the option takes no value"},
        {{QStringLiteral("--port"), QStringLiteral("6000"), QStringLiteral("--devices")}, "--devices: the option needs a value"},
        {{QStringLiteral("--"), QStringLiteral("--devices")}, "unexpected argument '--devices'"},
    };
    for (const auto &c : cases) {
        SimOptions o;
        QString error;
        EXPECT_EQ(parse(c.args, o, &error), ParseOutcome::Error) << c.error;
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

TEST(SimOptionsParse, OfAnOptionGivenTwiceTheLastCounts)
{
    SimOptions o;
    ASSERT_EQ(parse({QStringLiteral("--port"), QStringLiteral("6000"), QStringLiteral("-port"), QStringLiteral("6001"),
                     QStringLiteral("--search-spread=5")}, o),
              ParseOutcome::Run);
    EXPECT_EQ(o.port, 6001);
    EXPECT_EQ(o.searchSpreadMs, 5);
}

TEST(SimOptionsParse, NeverAnswerSilencesEveryReply)
{
    SimOptions o;
    ASSERT_EQ(parse({QStringLiteral("--never-answer")}, o), ParseOutcome::Run);
    SimDevice device(o.devices.front(), &o.faults);
    for (QByteArrayView request : {QByteArrayView("QUV_SEARCH_REQUEST"), QByteArrayView("UPD_PREPAR"),
                                   QByteArrayView("QUV_DOWNLOAD_REQ")}) {
        const DatagramOutcome h = device.handleControl(request);
        EXPECT_TRUE(h.accepted) << "the device still does its work";
        ASSERT_EQ(h.replies.size(), 1u);
        EXPECT_TRUE(h.replies.front().dropped);
    }
}

// The time to store a firmware block: one value for all, a device's own value winning
// over it whatever the order on the line.
TEST(SimOptionsParse, BlockTimeForAllAndForOneDevice)
{
    SimOptions o;
    ASSERT_EQ(parse({QStringLiteral("--devices"), QStringLiteral("3"), QStringLiteral("--block-time"),
                     QStringLiteral("7@192.168.1.251"), QStringLiteral("--block-time"), QStringLiteral("5")},
                    o),
              ParseOutcome::Run);
    ASSERT_EQ(o.devices.size(), 3u);
    EXPECT_EQ(o.devices[0].blockTimeMs, 5);
    EXPECT_EQ(o.devices[1].blockTimeMs, 7);
    EXPECT_EQ(o.devices[2].blockTimeMs, 5);

    ASSERT_EQ(parse({QStringLiteral("--devices"), QStringLiteral("2")}, o), ParseOutcome::Run);
    EXPECT_EQ(o.devices[0].blockTimeMs, 0) << "none unless asked for";

    const QStringList bad[] = {
        {QStringLiteral("--block-time"), QStringLiteral("-1")},
        {QStringLiteral("--block-time"), QStringLiteral("60001")},
        {QStringLiteral("--block-time"), QStringLiteral("5@192.168.1.9")},
        {QStringLiteral("--block-time"), QStringLiteral("5@nowhere")},
        {QStringLiteral("--block-time"), QStringLiteral("@192.168.1.250")},
    };
    for (const QStringList &args : bad) {
        QString error;
        EXPECT_EQ(parse(args, o, &error), ParseOutcome::Error) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("--block-time"))) << error.toStdString();
    }
}

TEST(SimOptionsParse, VersionAfterUpdateForEveryDevice)
{
    SimOptions o;
    ASSERT_EQ(parse({QStringLiteral("--devices"), QStringLiteral("2"), QStringLiteral("--version-after-update"),
                     QStringLiteral("V3.00")},
                    o),
              ParseOutcome::Run);
    ASSERT_EQ(o.devices.size(), 2u);
    EXPECT_EQ(o.devices[0].versionAfterUpdate, QByteArray("V3.00"));
    EXPECT_EQ(o.devices[1].versionAfterUpdate, QByteArray("V3.00"));
    EXPECT_EQ(o.devices[1].version, QByteArray("V1.00")) << "until an update";
    QString error;
    EXPECT_EQ(parse({QStringLiteral("--version-after-update"), QString()}, o, &error), ParseOutcome::Error);
    EXPECT_EQ(parse({QStringLiteral("--version-after-update"), QString(200, QLatin1Char('V'))}, o, &error),
              ParseOutcome::Error);
}
