// diff: two configurations, each a file or a device, compared as the window shows them.
#include "tests/quvctl/CliSupport.h"

#include "quvctl/Failure.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quvctltest;
using terrava::ConfigImage;
using terrava::GroupKind;
using terrava::WindowValues;

namespace {

// The sample configuration with the window's values changed, as the window writes it.
ConfigImage withValues(const std::function<void(WindowValues &)> &change)
{
    WindowValues v = terrava::decodeImage(sampleImage());
    change(v);
    return terrava::encodeImage(terrava::throughFields(v));
}

// The sample configuration with bytes changed that the window may not write.
ConfigImage withBytes(const std::function<void(ConfigImage &)> &change)
{
    ConfigImage image = sampleImage();
    change(image);
    return image;
}

} // namespace

TEST(QuvctlDiff, NamesEachFieldTheWindowShowsDifferentlyInTheTablesOrder)
{
    const int ch2Switch3 = terrava::groupSlot(GroupKind::Switch, 2, 3);
    const struct {
        const char *what;
        ConfigImage a;
        ConfigImage b;
        const char *out;
    } cases[] = {
        {"identical", sampleImage(), sampleImage(), ""},
        {"group address", withValues([&](WindowValues &v) { v.groups[ch2Switch3] = QStringLiteral("1.2.3"); }),
         sampleImage(), "Channel 2 / Schalten 3: 01.2.003 → __._.___\n"},
        {"check box", sampleImage(), withValues([](WindowValues &v) { v.prioMaster[0] = true; }),
         "Channel 1 / Priorität-Master: [ ] → [x]\n"},
        // 100 comes back as 101, the window's reading of what it stored.
        {"volume", sampleImage(), withValues([](WindowValues &v) { v.volume[2] = QStringLiteral("100"); }),
         "Channel 3 / Lautstärke: _21 → 101\n"},
        {"device name", sampleImage(), withValues([](WindowValues &v) { v.deviceName = QStringLiteral("Saal Süd"); }),
         "Gerätename: Saal Nord → Saal Süd\n"},
        {"DHCP", withValues([](WindowValues &v) { v.dhcp = true; }), sampleImage(), "DHCP: [x] → [ ]\n"},
        {"hidden IP address",
         withValues([](WindowValues &v) { v.dhcp = true; }),
         withValues([](WindowValues &v) {
             v.dhcp = true;
             v.ipAddress = QStringLiteral("127.0.0.2");
         }),
         "IP-Adresse: 127.000.000.001 → 127.000.000.002  (ausgeblendet: DHCP)\n"},
        // Listed as the window's table orders them, not as they were changed.
        {"several fields",
         withValues([&](WindowValues &v) {
             v.level[4] = QStringLiteral("5");
             v.groups[ch2Switch3] = QStringLiteral("15.7.255");
             v.deviceName = QStringLiteral("Foyer");
         }),
         sampleImage(),
         "Gerätename: Foyer → Saal Nord\nChannel 2 / Schalten 3: 15.7.255 → __._.___\nChannel Master / Pegel: __5 → _20\n"},
        {"multicast address", sampleImage(), withBytes([](ConfigImage &i) { i.setMulticast({239, 1, 2, 3}); }),
         "Außerdem weichen Bytes ab, die kein Feld zeigt oder das Fenster nicht behält: Offset 13-16 (kein Feld; "
         "das Fenster schreibt dort immer 224.0.23.12)\n"},
        // The window reads a volume from the code's low byte only.
        {"a byte the window does not keep", sampleImage(),
         withBytes([](ConfigImage &i) { i.setVolumeCode(2, i.volumeCode(2) | 0x0100); }),
         "Außerdem weichen Bytes ab, die kein Feld zeigt oder das Fenster nicht behält: Ch2Vol (Offset 64)\n"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = runCli({QStringLiteral("diff"), writeFile(dir, QStringLiteral("a.quv"), c.a.toByteArray()),
                                 writeFile(dir, QStringLiteral("b.quv"), c.b.toByteArray())});
        EXPECT_EQ(r.out.toStdString(), std::string(c.out));
        EXPECT_EQ(r.code, *c.out ? quvctl::ExitDiffer : quvctl::ExitOk);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

TEST(QuvctlDiff, AMissingFileOrABadAddressEndsItWithNothingSent)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("a.quv"), sampleImage().toByteArray());
    ScriptedDevice device;
    const struct {
        QStringList args;
        quvctl::ExitCode code;
        const char *says;
    } cases[] = {
        {{file, dir.filePath(QStringLiteral("missing.quv"))}, quvctl::ExitFile, "missing.quv"},
        {{writeFile(dir, QStringLiteral("short.quv"), QByteArray(100, 0)), file}, quvctl::ExitFile, "100 Bytes"},
        // The address is refused before the other side's file is read.
        {{QStringLiteral("192.168.1.300"), dir.filePath(QStringLiteral("missing.quv"))}, quvctl::ExitUsage,
         "'192.168.1.300' ist keine IPv4-Adresse"},
        {{file}, quvctl::ExitUsage, "falscher Aufruf"},
        // The file is read before the device is asked.
        {{QStringLiteral("127.0.0.1"), dir.filePath(QStringLiteral("missing.quv"))}, quvctl::ExitFile, "missing.quv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = runCli(QStringList{QStringLiteral("diff")} + c.args + linkArgs(device, 300));
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_TRUE(device.received.empty());
}

TEST(QuvctlDiff, ADeviceIsDownloadedAsGetDoes)
{
    QTemporaryDir dir;
    ScriptedDevice device;
    const ConfigImage stored = withValues([](WindowValues &v) { v.autoMode[3] = true; });
    bool answer = true;
    device.script = [&](const QByteArray &d, ScriptedDevice &dev) {
        if (d == "QUV_DOWNLOAD_REQ" && answer)
            dev.reply(downloadReply(stored));
    };
    const QString file = writeFile(dir, QStringLiteral("a.quv"), sampleImage().toByteArray());
    const QString address = device.address().toString();

    const Result r = runCli(QStringList{QStringLiteral("diff"), file, address} + linkArgs(device, 300));
    EXPECT_EQ(r.code, quvctl::ExitDiffer) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Channel 4 / Automatik: [ ] → [x]\n"));
    EXPECT_EQ(device.received, std::vector<QByteArray>{"QUV_DOWNLOAD_REQ"});

    // The same device on both sides: asked twice, equal.
    const Result same = runCli(QStringList{QStringLiteral("diff"), address, address} + linkArgs(device, 300));
    EXPECT_EQ(same.code, quvctl::ExitOk) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty());
    EXPECT_EQ(device.received.size(), 3u);

    answer = false;
    const Result silent = runCli(QStringList{QStringLiteral("diff"), file, address} + linkArgs(device, 200));
    EXPECT_EQ(silent.code, quvctl::ExitDevice);
    EXPECT_TRUE(silent.out.isEmpty());
    EXPECT_TRUE(silent.err.contains(QStringLiteral("keine Antwort auf die Download-Anfrage"))) << silent.err.toStdString();
}
