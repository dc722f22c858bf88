#include "devicelink/NeighbourTable.h"

#include <gtest/gtest.h>

using namespace devicelink;

namespace {

const QHostAddress kSaal(QStringLiteral("192.168.1.250"));

int indexOf(const QString &name)
{
    if (name == QLatin1String("lan"))
        return 3;
    if (name == QLatin1String("wlan"))
        return 4;
    return 0;
}

} // namespace

TEST(NeighbourTable, ProcNetArpKeepsResolvedEntriesOnly)
{
    // As the kernel writes it: a header, then columns padded with blanks.
    const QByteArray text =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.1.250    0x1         0x2         02:00:00:00:01:fa     *        lan\n"
        "192.168.1.251    0x1         0x0         00:00:00:00:00:00     *        lan\n"
        "10.0.0.1         0x1         0x6         02:00:00:00:0a:01     *        wlan\n"
        "192.168.1.252    0x1         0x2         02:00:00:00:01:fc     *        eth9\n"
        "192.168.1.253    0x1         0x2         00:00:00:00:00:00     *        lan\n"
        "garbage\n"
        "192.168.1      0x1         0x2         02:00:00:00:01:fd     *        lan\n"
        "192.168.1.254    0x1         zz          02:00:00:00:01:fe     *        lan\n";
    const std::vector<Neighbour> table = parseProcNetArp(text, indexOf);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].ip, kSaal);
    EXPECT_EQ(table[0].interfaceIndex, 3);
    EXPECT_EQ(table[0].hardwareAddress, QStringLiteral("02:00:00:00:01:fa"));
    EXPECT_EQ(table[1].ip, QHostAddress(QStringLiteral("10.0.0.1"))) << "a permanent entry is resolved too";
    EXPECT_EQ(table[1].interfaceIndex, 4);
    EXPECT_EQ(table[2].interfaceIndex, 0) << "a device the system does not know";
    EXPECT_TRUE(parseProcNetArp("IP address       HW type     Flags       HW address            Mask     Device\n", indexOf).empty());
    EXPECT_TRUE(parseProcNetArp("", indexOf).empty());
}

TEST(NeighbourTable, TheEntryOfTheInterfaceTheAnswerCameIn)
{
    const std::vector<Neighbour> table = {
        {kSaal, 3, QStringLiteral("02:00:00:00:01:01")},
        {kSaal, 4, QStringLiteral("02:00:00:00:01:02")},
        {QHostAddress(QStringLiteral("192.168.1.251")), 0, QStringLiteral("02:00:00:00:01:03")},
    };
    EXPECT_EQ(hardwareAddressOf(table, kSaal, 3), QStringLiteral("02:00:00:00:01:01"));
    EXPECT_EQ(hardwareAddressOf(table, kSaal, 4), QStringLiteral("02:00:00:00:01:02"));
    EXPECT_EQ(hardwareAddressOf(table, kSaal, 7), QString()) << "only on other interfaces";
    EXPECT_EQ(hardwareAddressOf(table, kSaal, 0), QString()) << "two interfaces disagree and none is named";
    EXPECT_EQ(hardwareAddressOf(table, QHostAddress(QStringLiteral("192.168.1.251")), 3), QStringLiteral("02:00:00:00:01:03"));
    EXPECT_EQ(hardwareAddressOf(table, QHostAddress(QStringLiteral("192.168.1.9")), 3), QString());
}
