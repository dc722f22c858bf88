// End-to-end stories of quvctl search in the harness's network and in a second one; a port held by another program.
#include "tests/e2e/quvctl/QuvctlE2E.h"

using namespace quvctl_e2e;

TEST_F(QuvctlE2E, SearchOnOneAndOnTwoInterfaces)
{
    Outcome r = quvctl({QStringLiteral("search")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    if (!qEnvironmentVariableIsEmpty("QUV_QUVCTL_LAUNCHER")) {
        // Wine names its adapters itself and may not tell the way a datagram came in.
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("192.168.001.250\tSaal\tV1.00\t"))) << r.out.toStdString();
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("192.168.001.251\tFoyer\tV2.10\t"))) << r.out.toStdString();
        GTEST_SKIP() << "under Wine: quvctl.exe does not see a network interface that comes up after Wine's server "
                        "has started (here the second network of this case); Windows lists interfaces as they are";
    }
    // One simulator plays both units on one interface: a hardware address shared by two
    // senders names neither of them.
    EXPECT_EQ(r.out, QStringLiteral("192.168.001.250\tSaal\tV1.00\tquvtool (192.168.1.10)\t-\t-\n"
                                    "192.168.001.251\tFoyer\tV2.10\tquvtool (192.168.1.10)\t-\t-\n"));
    SecondLink link;
    ASSERT_TRUE(link.up(dir.path()));

    // Every adapter is asked without options; the device that answers twice is two lines
    // and two units under one address.
    const QStringList quick{QStringLiteral("--timeout"), QStringLiteral("700")};
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--json")} + quick);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 4) << r.out.toStdString();
    const QJsonObject second = byAddress(list, SecondLink::kDevice);
    EXPECT_EQ(second.value(QStringLiteral("text1")).toString(), QStringLiteral("Buehne"));
    EXPECT_EQ(second.value(QStringLiteral("adapter")).toString(), QStringLiteral("quvtool2"));
    EXPECT_EQ(second.value(QStringLiteral("adapterAddress")).toString(), QStringLiteral("10.77.0.10"));
    EXPECT_EQ(second.value(QStringLiteral("unitsAtAddress")).toInt(), 2);
    EXPECT_EQ(byAddress(list, "192.168.1.250").value(QStringLiteral("adapter")).toString(), QStringLiteral("quvtool"));
    EXPECT_EQ(r.err, QStringLiteral("Achtung: 2 Geräte antworten unter 10.77.0.250.\n"));

    // --interface limits the search, by name or by this computer's address; --all-interfaces
    // is the default.
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("10.77.0.10")} + quick);
    // Two answers under one address: the neighbour table's one entry for it names neither.
    EXPECT_EQ(r.out, QStringLiteral("010.077.000.250\tBuehne\tV3.00\tquvtool2 (10.77.0.10)\t-\t2 Geräte antworten unter 10.77.0.250\n"
                                    "010.077.000.250\tBuehne\tV3.00\tquvtool2 (10.77.0.10)\t-\t2 Geräte antworten unter 10.77.0.250\n"));
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("quvtool")} + quick);
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 2) << r.out.toStdString();
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--all-interfaces")} + quick);
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 4) << r.out.toStdString();
}

TEST_F(QuvctlE2E, APortHeldByAnotherProgramIsReported)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 5044));
    const Outcome r = quvctl({QStringLiteral("search")});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.")))
        << r.err.toStdString();
}
