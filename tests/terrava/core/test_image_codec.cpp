#include "terrava/core/AddressCodecs.h"
#include "terrava/core/ConfigFields.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"
#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SearchResponse.h"

#include <QSet>
#include <gtest/gtest.h>
#include <functional>
#include <random>

using namespace terrava;

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The window at start-up as its fields read back.
WindowValues startupFields()
{
    return throughFields(startupWindowValues());
}

// Builds an expected record run by run, in layout order.
class Bytes {
public:
    Bytes &add(std::initializer_list<int> values)
    {
        for (int v : values)
            m_bytes.append(char(v));
        return *this;
    }
    Bytes &text(const char *latin1)
    {
        m_bytes.append(latin1);
        return *this;
    }
    Bytes &repeat(int count, std::initializer_list<int> values)
    {
        for (int i = 0; i < count; ++i)
            add(values);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

TEST(Encoder, StartupWindowGivesTheseExact218Bytes)
{
    const QByteArray expected = Bytes()
                                    .add({0})                      // 0: DHCP off
                                    .add({192, 168, 1, 250})       // 1: address
                                    .add({255, 255, 255, 0})       // 5: subnet
                                    .add({192, 168, 1, 1})         // 9: gateway
                                    .add({224, 0, 23, 12})         // 13: multicast
                                    .text("4_fold_Quv")            // 17: name
                                    .repeat(30, {0})               // 27: rest of the name field
                                    .repeat(4, {0})                // 57: channel flags
                                    .repeat(4, {117, 0})           // 61: volume codes of volume 20
                                    .repeat(5, {20, 0})            // 69: levels, master last
                                    .add({255, 255})               // 79: KNX 15.15.255
                                    .repeat(68, {0, 0})            // 81: empty group addresses
                                    .add({20})                     // 217: switching pause
                                    .bytes();
    ASSERT_EQ(expected.size(), ConfigImage::kSize);
    EXPECT_EQ(encodeImage(startupFields()).toByteArray(), expected);
}

TEST(Encoder, VolumeLevelAndPauseCodes)
{
    struct Case { const char *volume; int code; };
    const Case cases[] = {{"0", 127}, {"19", 118}, {"20", 117}, {"254", 0}, {"255", 0}, {"256", 0},
                          {"999", 0}, {"-145", 200}, {"1", 127}, {"253", 1}};
    for (const Case &c : cases) {
        WindowValues v = startupFields();
        v.volume[2] = s(c.volume);
        EXPECT_EQ(encodeImage(v).volumeCode(3), c.code) << c.volume;
    }
    WindowValues v = startupFields();
    v.level[0] = s("300");
    v.level[4] = s("1000");
    v.release = s("999");
    const ConfigImage image = encodeImage(v);
    EXPECT_EQ(image.level(1), 255);
    EXPECT_EQ(image.level(ConfigImage::kMasterChannel), 255);
    EXPECT_EQ(image.release(), 255);
}

TEST(Decoder, VolumeCodesFlagsDhcpLevelsAndAddresses)
{
    struct Vol { int code; const char *text; };
    const Vol vols[] = {{127, "1"}, {117, "21"}, {1, "253"}, {0, "255"}, {200, "-145"}, {0x0175, "21"}, {255, "-255"}};
    for (const Vol &c : vols) {
        ConfigImage image;
        image.setVolumeCode(2, quint16(c.code));
        EXPECT_EQ(decodeImage(image).volume[1], s(c.text)) << c.code;
    }

    ConfigImage image;
    image.setDhcp(2);
    image.setChannelFlags(1, 0xFF);
    image.setChannelFlags(2, 0xFC);  // bits 2-7 only
    image.setChannelFlags(3, 0x02);
    image.setLevel(4, 1000);
    image.setLevel(ConfigImage::kMasterChannel, 65535);
    image.setRelease(255);
    image.setGroupAddress(groupSlot(GroupKind::Dim, 2, 3), 0x0A03);
    image.setGroupAddress(groupSlot(GroupKind::Byte, 4), 0x7FFF);
    WindowValues v = decodeImage(image);
    EXPECT_FALSE(v.dhcp);
    EXPECT_EQ(v.autoMode, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(v.prioMaster, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(v.level[3], s("1000"));
    EXPECT_EQ(v.level[4], s("65535"));
    EXPECT_EQ(v.release, s("255"));
    EXPECT_EQ(v.ipAddress, s("000.000.000.000"));
    EXPECT_EQ(v.knxAddr, s("00.000.000"));
    EXPECT_EQ(v.groups[size_t(groupSlot(GroupKind::Dim, 2, 3))], s("01.02.00000003"));
    EXPECT_EQ(v.groups[size_t(groupSlot(GroupKind::Byte, 4))], s("15.07.00000255"));
    EXPECT_EQ(v.groups[0], QString());
    image.setDhcp(3);
    EXPECT_TRUE(decodeImage(image).dhcp);

    // A level of 1000 reads back whole from its field and encodes to 255.
    const WindowValues shown = throughFields(decodeImage(image));
    EXPECT_EQ(shown.level[3], s("1000"));
    EXPECT_EQ(shown.knxAddr, s("00.00.000"));
    EXPECT_EQ(encodeImage(shown).level(4), 255);
}

TEST(Decoder, StartupImageComesBackWithVolumesOneHigher)
{
    const ConfigImage image = encodeImage(startupFields());
    WindowValues expected = startupFields();
    expected.volume.fill(s("21"));
    EXPECT_EQ(windowImage(image).fields, expected);
}

// The address field after a download and the device list's line of the device that
// states that address write it alike, so that the IP question compares like with like.
TEST(Decoder, AddressFieldsAreWrittenAsTheDeviceListWritesTheDevice)
{
    struct Case { IpOctets octets; const char *text; };
    const Case cases[] = {
        {{192, 168, 1, 250}, "192.168.001.250"}, {{10, 0, 0, 7}, "010.000.000.007"},
        {{0, 0, 0, 0}, "000.000.000.000"},       {{255, 255, 255, 255}, "255.255.255.255"},
        {{1, 20, 100, 9}, "001.020.100.009"},
    };
    for (const Case &c : cases) {
        ConfigImage image;
        image.setIpAddress(c.octets);
        EXPECT_EQ(decodeImage(image).ipAddress, s(c.text));

        QByteArray response("QUV_SEARCH_RESPONSE");
        response.append(char(0));
        for (quint8 octet : c.octets)
            response.append(char(octet));
        const auto listed = devicelink::SearchResponse::read(devicelink::ReceiveBuffer(response), QHostAddress());
        EXPECT_EQ(listed.line(), s(c.text) + QLatin1Char(' '));
    }
}

TEST(Decoder, FixedMulticastBytesAreIgnoredAndRewritten)
{
    ConfigImage image = encodeImage(startupFields());
    image.setMulticast({1, 2, 3, 4});
    EXPECT_EQ(windowImage(image).image.multicast(), (IpOctets{224, 0, 23, 12}));
}

TEST(DeviceName, Cp1252RoundTripLimitsAndForeignNames)
{
    struct Case { const char *name; const char *stored; };
    const Case cases[] = {
        {"Küche Süd Straße €", "Küche Süd Straße €"},
        {"Łódź", "?ód?"},
        {"A\xF0\x9F\x98\x80" "B", "A?B"},  // one "?" for a character beyond 16 bits
        {"", ""},
    };
    for (const Case &c : cases) {
        WindowValues v = startupFields();
        v.deviceName = s(c.name);
        const ConfigImage image = encodeImage(v);
        EXPECT_EQ(decodeImage(image).deviceName, s(c.stored)) << c.name;
    }

    // At most 39 characters; the zero byte at offset 56 at the latest; nothing beyond.
    WindowValues v = startupFields();
    v.deviceName = QString(45, QLatin1Char('x'));
    v.autoMode[0] = true;
    ConfigImage image = encodeImage(v);
    EXPECT_EQ(image.byte(55), 'x');
    EXPECT_EQ(image.byte(56), 0);
    EXPECT_EQ(image.byte(57), ConfigImage::kAutoModeBit);
    EXPECT_EQ(decodeImage(image).deviceName, QString(39, QLatin1Char('x')));

    v.deviceName.clear();
    image = encodeImage(v);
    EXPECT_EQ(image.toByteArray().mid(17, 40), QByteArray(40, '\0'));

    // A 40-byte name from outside is shown whole; the flag byte after it is not part of it.
    for (int i = 0; i < ConfigImage::kNameSize; ++i)
        image.setByte(ConfigImage::kNameOffset + i, 0xE4);  // ä
    image.setChannelFlags(1, 0x03);
    EXPECT_EQ(decodeImage(image).deviceName, QString(40, QChar(0xE4)));
}

TEST(Encoder, FirstBadFieldInOrderIsReportedAndNothingEscapes)
{
    struct Case {
        const char *what;
        std::function<void(WindowValues &)> spoil;
        const char *failed;
        const char *field;  // the table entry the error names
    };
    const Case cases[] = {
        {"ip before subnet", [](WindowValues &v) { v.ipAddress = s("192.1 8.001.250"); v.subnet = s("   .255.255.000"); }, "1 8", "IP_Address"},
        {"first octet first", [](WindowValues &v) { v.ipAddress = s("1 2.168.0 1.001"); }, "1 2", "IP_Address"},
        {"subnet before gateway", [](WindowValues &v) { v.subnet = s("255.255.25 .000"); v.gateway = s("1 1.168.001.001"); }, "25 ", "Subnet"},
        {"gateway before knx", [](WindowValues &v) { v.gateway = s("192.168.1 1.001"); v.knxAddr = s("1 .15.255"); }, "1 1", "Gateway"},
        {"hidden gateway still counts", [](WindowValues &v) { v.dhcp = true; v.gateway = s("192.168.1 1.001"); }, "1 1", "Gateway"},
        {"knx area before line", [](WindowValues &v) { v.knxAddr = s("1 .1 .255"); }, "1 ", "KNXAddr"},
        {"knx before volume", [](WindowValues &v) { v.knxAddr = s("15.15.2 5"); v.volume[0] = QString(); }, "2 5", "KNXAddr"},
        {"volume 1 before 2", [](WindowValues &v) { v.volume[1] = s("x"); v.volume[0] = s("2 0"); }, "2 0", "Ch1Vol"},
        {"volume 4 before level 1", [](WindowValues &v) { v.volume[3] = QString(); v.level[0] = s("1 "); }, "", "Ch4Vol"},
        {"level 4 before master", [](WindowValues &v) { v.level[3] = s("9 9"); v.level[4] = QString(); }, "9 9", "Ch4Lev"},
        {"master before pause", [](WindowValues &v) { v.level[4] = s("4 "); v.release = QString(); }, "4 ", "ChMLev"},
        {"pause before the group addresses", [](WindowValues &v) { v.release = s("2147483648"); v.groups[0] = s("xx.x.xxx"); }, "2147483648", "Release"},
        {"group addresses in slot order", [](WindowValues &v) { v.groups[6] = s("16.0.000"); v.groups[5] = s("1 .2.003"); }, "1 .2.003", "Ch2Sw1"},
        {"the last slot counts too", [](WindowValues &v) { v.groups[ConfigImage::kGroupSlots - 1] = s("01.2.256"); }, "01.2.256", "Ch4Byt"},
    };
    // A failed encode gives no image at all, only the error naming the first failing
    // text; that the window's image then stays as it was is checked in the window.
    for (const Case &c : cases) {
        WindowValues v = startupFields();
        c.spoil(v);
        QString failed = s("<no error>");
        try {
            static_cast<void>(encodeImage(v));
            ADD_FAILURE() << c.what << ": encoded although a field does not convert";
        } catch (const ConversionError &e) {
            failed = e.failedText();
            ASSERT_NE(e.field(), nullptr) << c.what;
            EXPECT_EQ(e.field()->name, s(c.field)) << c.what;
            EXPECT_EQ(e.text(), QStringLiteral("'%1' ist kein gültiger Integerwert").arg(failed)) << c.what;
        }
        EXPECT_EQ(failed, s(c.failed)) << c.what;
    }
    // An empty group-address field is "no address"; a complete one goes in whole.
    WindowValues v = startupFields();
    v.groups[6] = s("  . .   ");
    v.groups[7] = s(" 1.2.  3");
    const ConfigImage image = encodeImage(v);
    EXPECT_EQ(image.groupAddress(6), 0);
    EXPECT_EQ(image.groupAddress(7), 0x0A03);
}

// Whatever a device or a file holds, the window shows it so that encoding succeeds, and a
// second round gives the same image as the first.
TEST(EncoderDecoder, RandomImagesDecodeEncodeStably)
{
    std::mt19937 rng(0x51A7u);
    std::uniform_int_distribution<int> byteDist(0, 255);
    std::bernoulli_distribution sparse(0.3);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes(ConfigImage::kSize, '\0');
        const bool manyZeros = round % 2 == 1;  // shorter names, empty group addresses
        for (char &b : bytes)
            b = char(manyZeros && sparse(rng) ? 0 : byteDist(rng));
        const ConfigImage original = ConfigImage::fromBytes(bytes);

        ConfigImage first, second;
        try {
            first = windowImage(original).image;
            second = windowImage(first).image;
        } catch (const ConversionError &e) {
            FAIL() << "round " << round << ": " << qPrintable(e.text()) << " for " << bytes.toHex().constData();
        }
        ASSERT_EQ(first, second) << "round " << round << ": " << bytes.toHex().constData();
        // The encoder's own invariants.
        EXPECT_EQ(first.multicast(), (IpOctets{224, 0, 23, 12}));
        EXPECT_LE(first.dhcp(), 1);
        EXPECT_EQ(first.byte(56), 0);
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(first.channelFlags(c) & ~0x03, 0);
    }
}
