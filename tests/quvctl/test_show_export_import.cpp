// show, export and import: the window's texts, the JSON form and the encoder's rules.
#include "tests/quvctl/CliSupport.h"
#include "tests/support/FileSystemFaults.h"

#include "terrava/core/ConfigImage.h"
#include "quvctl/Failure.h"
#include "terrava/core/ImageCodec.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace quvctltest;
using terrava::ConfigImage;

namespace {

class QuvctlConfigText : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString file(const char *name, const QByteArray &bytes) { return writeFile(dir, QString::fromLatin1(name), bytes); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QJsonObject exported(const ConfigImage &image)
    {
        const Result r = runCli({QStringLiteral("export"), file("e.quv", image.toByteArray())});
        EXPECT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }

    // Imports the object; the written image, or nothing on failure.
    Result import(const QJsonObject &object, ConfigImage *image = nullptr)
    {
        QFile::remove(path("i.quv"));
        const QString json = file("i.json", QJsonDocument(object).toJson());
        const Result r = runCli({QStringLiteral("import"), json, QStringLiteral("-o"), path("i.quv")});
        if (image)
            *image = ConfigImage::fromBytes(readFile(path("i.quv")));
        return r;
    }
};

// The field line of "show", collapsed to single blanks.
QString showLine(const QString &shown, const QString &caption)
{
    for (const QString &line : shown.split(QLatin1Char('\n')))
        if (line.startsWith(caption + QLatin1Char(' ')))
            return line.simplified();
    return QString();
}

} // namespace

TEST_F(QuvctlConfigText, ShowGivesTheTextsTheWindowsFieldsShow)
{
    ConfigImage image = sampleImage();
    image.setDhcp(3);
    image.setVolumeCode(1, 200);
    image.setVolumeCode(2, 0x0175);
    image.setLevel(5, 1000);
    image.setGroupAddress(terrava::groupSlot(terrava::GroupKind::Dim, 2, 1), 0x7FFF);
    image.setGroupAddress(terrava::groupSlot(terrava::GroupKind::Byte, 4), 0x8000);
    image.setIndividualAddress(0);
    const Result r = runCli({QStringLiteral("show"), file("a.quv", image.toByteArray())});
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    const struct {
        const char *caption;
        const char *line;
    } expected[] = {
        {"Gerätename", "Gerätename Saal Nord"},
        {"Umschaltpause", "Umschaltpause _20 s"},
        {"DHCP", "DHCP [x]"},
        {"IP-Adresse", "IP-Adresse 127.000.000.001 (ausgeblendet: DHCP)"},
        {"KNX phy.Adresse", "KNX phy.Adresse 00.00.000"},
        {"Automatik", "Automatik [ ] [ ] [x] [ ]"},
        {"Lautstärke", "Lautstärke -145 _21 _21 _21"},
        {"Pegel", "Pegel _20 _77 _20 _20 1000"},
        {"Schalten 4", "Schalten 4 01.2.003 __._.___ __._.___ __._.___"},
        {"Dimmen 1", "Dimmen 1 __._.___ 15.7.255 __._.___ __._.___"},
        {"Status 1 Byte", "Status 1 Byte __._.___ __._.___ __._.___ 00.0.000"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(showLine(r.out, QString::fromUtf8(e.caption)), QString::fromUtf8(e.line)) << e.caption;
}

TEST_F(QuvctlConfigText, ExportUsesTheWindowsFieldNamesAndTexts)
{
    const QJsonObject o = exported(sampleImage());
    EXPECT_EQ(o.size(), 2 + 7 + 4 * 21 + 1);
    EXPECT_EQ(o.value(QStringLiteral("Format")).toString(), QStringLiteral("Quv4-Konfig"));
    EXPECT_EQ(o.value(QStringLiteral("IP_Address")).toString(), QStringLiteral("127.000.000.001"));
    EXPECT_EQ(o.value(QStringLiteral("KNXAddr")).toString(), QStringLiteral("15.15.255"));
    EXPECT_EQ(o.value(QStringLiteral("DeviceName")).toString(), QStringLiteral("Saal Nord"));
    EXPECT_EQ(o.value(QStringLiteral("Ch1Vol")).toString(), QStringLiteral("21"));
    EXPECT_EQ(o.value(QStringLiteral("Ch2Lev")).toString(), QStringLiteral("77"));
    EXPECT_EQ(o.value(QStringLiteral("Ch3Auto")).toBool(), true);
    EXPECT_EQ(o.value(QStringLiteral("Ch1Sw4")).toString(), QStringLiteral("01.2.003"));
    EXPECT_EQ(o.value(QStringLiteral("Ch4Byt")).toString(), QString());
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        EXPECT_TRUE(o.value(terrava::groupFieldName(slot)).isString()) << slot;
}

TEST_F(QuvctlConfigText, ExportThenImportGivesTheSameBytesForWhatTheWindowWrites)
{
    terrava::WindowValues v = terrava::startupWindowValues();
    v.dhcp = true;
    v.deviceName = QStringLiteral("Bühne Süd ß €");
    v.knxAddr = QStringLiteral("1.2.3");
    v.release = QStringLiteral("999");
    v.prioMaster = {true, false, true, false};
    v.volume = {QStringLiteral("0"), QStringLiteral("19"), QStringLiteral("254"), QStringLiteral("255")};
    v.level = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("255"), QStringLiteral("300"), QStringLiteral("7")};
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        v.groups[size_t(slot)] = QStringLiteral("%1.%2.%3").arg(slot % 16).arg(slot % 8).arg(slot * 3 + 1);
    const ConfigImage image = terrava::encodeImage(terrava::throughFields(v));

    const Result e = runCli({QStringLiteral("export"), file("a.quv", image.toByteArray()), QStringLiteral("-o"),
                             path("a.json")});
    ASSERT_EQ(e.code, quvctl::ExitOk) << e.err.toStdString();
    EXPECT_TRUE(e.out.isEmpty());
    const Result i = runCli({QStringLiteral("import"), path("a.json"), QStringLiteral("-o"), path("b.quv")});
    ASSERT_EQ(i.code, quvctl::ExitOk) << i.err.toStdString();
    EXPECT_EQ(readFile(path("b.quv")), image.toByteArray());
    EXPECT_TRUE(e.err.isEmpty() && i.err.isEmpty()) << e.err.toStdString() << i.err.toStdString();
}

// The encodings Windows writes text in: PowerShell 5.1's ">" UTF-16LE with a byte-order
// mark, Notepad UTF-8 with or without one, others UTF-16BE. Each gives the same file; UTF-16
// that does not decode and UTF-16 without a mark are refused and nothing is written.
TEST_F(QuvctlConfigText, ImportReadsUtf8WithOrWithoutAMarkAndUtf16WithOne)
{
    terrava::WindowValues v = terrava::startupWindowValues();
    v.deviceName = QStringLiteral("Bühne Süd ß");
    const ConfigImage image = terrava::encodeImage(terrava::throughFields(v));
    const Result e = runCli({QStringLiteral("export"), file("a.quv", image.toByteArray())});
    ASSERT_EQ(e.code, quvctl::ExitOk) << e.err.toStdString();
    const QString json = e.out;
    const auto utf16 = [&](QStringConverter::Encoding encoding) { return QByteArray(QStringEncoder(encoding).encode(json)); };
    const QByteArray le = utf16(QStringConverter::Utf16LE);
    const QByteArray be = utf16(QStringConverter::Utf16BE);
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *refusal; // nullptr: imported
    };
    const Case cases[] = {
        {"UTF-8", json.toUtf8(), nullptr},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + json.toUtf8(), nullptr},
        {"UTF-16LE with a mark", "\xFF\xFE" + le, nullptr},
        {"UTF-16BE with a mark", "\xFE\xFF" + be, nullptr},
        {"UTF-16LE with a mark, a byte short", "\xFF\xFE" + le.chopped(1), "kein gültiger UTF-16-Text"},
        {"UTF-16LE with a mark, half a surrogate pair", "\xFF\xFE" + le.left(2) + QByteArray("\x3D\xD8", 2) + le.mid(2),
         "kein gültiger UTF-16-Text"},
        {"UTF-16LE without a mark", le, "kein gültiges JSON"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("b.quv"));
        const Result r = runCli({QStringLiteral("import"), file("b.json", c.bytes), QStringLiteral("-o"), path("b.quv")});
        if (!c.refusal) {
            EXPECT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
            EXPECT_EQ(readFile(path("b.quv")), image.toByteArray());
        } else {
            EXPECT_EQ(r.code, quvctl::ExitFile);
            EXPECT_TRUE(r.err.contains(path("b.json") + QStringLiteral(": ")) && r.err.contains(QString::fromUtf8(c.refusal)))
                << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(path("b.quv")));
        }
    }
}

TEST_F(QuvctlConfigText, ImportFitsEachTextIntoItsFieldAsTheWindowDoes)
{
    const QJsonObject base = exported(sampleImage());
    const int sw1 = terrava::groupSlot(terrava::GroupKind::Switch, 1, 1);
    const struct {
        const char *field;
        QJsonValue value;
        std::function<bool(const ConfigImage &)> holds;
    } cases[] = {
        {"Ch1Sw1", QStringLiteral("1.2.3"), [&](const ConfigImage &i) { return i.groupAddress(sw1) == 0x0A03; }},
        {"Ch1Sw1", QStringLiteral(""), [&](const ConfigImage &i) { return i.groupAddress(sw1) == 0; }},
        {"Ch1Sw1", QStringLiteral("  . .   "), [&](const ConfigImage &i) { return i.groupAddress(sw1) == 0; }},
        {"Ch1Sw1", QStringLiteral("15.7.255"), [&](const ConfigImage &i) { return i.groupAddress(sw1) == 0x7FFF; }},
        {"Ch1Sw1", QStringLiteral("01.02.00000003"), [&](const ConfigImage &i) { return i.groupAddress(sw1) == 0x0A03; }},
        {"IP_Address", QStringLiteral("10.0.0.7"), [](const ConfigImage &i) { return i.ipAddress() == terrava::IpOctets{10, 0, 0, 7}; }},
        // Written as in the window's typing: "/" between the groups.
        {"Ch1Sw1", QStringLiteral("1/2/3"), [&](const ConfigImage &i) { return i.groupAddress(sw1) == 0x0A03; }},
        {"Ch1Sw1", QStringLiteral("15/7/255"), [&](const ConfigImage &i) { return i.groupAddress(sw1) == 0x7FFF; }},
        {"KNXAddr", QStringLiteral("1/1/12"), [](const ConfigImage &i) { return i.individualAddress() == 0x110C; }},
        {"Gateway", QStringLiteral("255.255.255.255"), [](const ConfigImage &i) { return i.gateway() == terrava::IpOctets{255, 255, 255, 255}; }},
        {"IP_Address", QStringLiteral("192.168.001.250"), [](const ConfigImage &i) { return i.ipAddress() == terrava::IpOctets{192, 168, 1, 250}; }},
        {"KNXAddr", QStringLiteral("15.015.255"), [](const ConfigImage &i) { return i.individualAddress() == 0xFFFF; }},
        {"Ch1Lev", 300, [](const ConfigImage &i) { return i.level(1) == 255; }},
        {"Ch1Vol", QStringLiteral("-145"), [](const ConfigImage &i) { return i.volumeCode(1) == 200; }},
        {"Release", QStringLiteral("020"), [](const ConfigImage &i) { return i.release() == 20; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + QJsonDocument(QJsonObject{{QStringLiteral("v"), c.value}}).toJson().toStdString());
        QJsonObject o = base;
        o.insert(QString::fromLatin1(c.field), c.value);
        ConfigImage image;
        const Result r = import(o, &image);
        ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
        EXPECT_TRUE(c.holds(image));
        EXPECT_EQ(image.multicast(), (terrava::IpOctets{224, 0, 23, 12}));
    }
}

TEST_F(QuvctlConfigText, ImportRefusesWhatTheWindowWouldRefuseAndWritesNothing)
{
    const QJsonObject base = exported(sampleImage());
    auto with = [&](const char *field, const QJsonValue &value) {
        QJsonObject o = base;
        if (value.isUndefined())
            o.remove(QString::fromLatin1(field));
        else
            o.insert(QString::fromLatin1(field), value);
        return o;
    };
    QJsonObject twoAddresses = with("Ch1Sw1", QStringLiteral("1.20.3"));
    twoAddresses.insert(QStringLiteral("IP_Address"), QStringLiteral("192.1688.1.1"));
    QJsonObject twoBad = with("Ch3Lev", QStringLiteral("2 0"));
    twoBad.insert(QStringLiteral("Gateway"), QStringLiteral("192.168.1"));  // a group missing: the encoder's to refuse
    const struct {
        const char *name;
        QJsonObject object;
        QStringList says;
    } cases[] = {
        {"a number with a blank", with("Ch3Lev", QStringLiteral("2 0")),
         {QStringLiteral("'2 0' ist kein gültiger Integerwert"), QStringLiteral("Ch3Lev: '2 0'")}},
        {"an empty number field", with("Release", QStringLiteral("")),
         {QStringLiteral("'' ist kein gültiger Integerwert"), QStringLiteral("Release: ")}},
        {"the encoder's first error, then every field", twoBad,
         {QStringLiteral(": '   ' ist kein gültiger Integerwert\n  Gateway (\"192.168.1\"): '   '"), QStringLiteral("Ch3Lev: '2 0'")}},
        // Each address split at "." and "/", every group checked against its width and
        // range before the field fits it (fitting keeps a group's last digits).
        {"an address octet", with("IP_Address", QStringLiteral("192.168.x.1")),
         {QStringLiteral("IP_Address (\"192.168.x.1\"): Gruppe 3 \"x\" ist keine Zahl")}},
        {"main group above 15", with("Ch1Sw1", QStringLiteral("16.0.000")),
         {QStringLiteral("Ch1Sw1 (\"16.0.000\"): Gruppe 1 \"16\" liegt nicht in 0-15")}},
        {"middle group above 7", with("Ch2Dim3", QStringLiteral("1.8.3")),
         {QStringLiteral("Ch2Dim3 (\"1.8.3\"): Gruppe 2 \"8\" liegt nicht in 0-7")}},
        {"sub group above 255", with("Ch4Byt", QStringLiteral("01.2.256")),
         {QStringLiteral("Ch4Byt (\"01.2.256\"): Gruppe 3 \"256\" liegt nicht in 0-255")}},
        {"middle group too long", with("Ch1Sw1", QStringLiteral("1.20.3")),
         {QStringLiteral("Ch1Sw1 (\"1.20.3\"): Gruppe 2 \"20\" hat mehr als 1 Stelle")}},
        {"main group too long", with("Ch1Sw2", QStringLiteral("100.2.3")),
         {QStringLiteral("Ch1Sw2 (\"100.2.3\"): Gruppe 1 \"100\" hat mehr als 2 Stellen")}},
        {"sub group too long", with("Ch2Sw1", QStringLiteral("1.2.1000")),
         {QStringLiteral("Ch2Sw1 (\"1.2.1000\"): Gruppe 3 \"1000\" hat mehr als 3 Stellen")}},
        {"with slashes too", with("Ch2Sw2", QStringLiteral("1/10/5")),
         {QStringLiteral("Ch2Sw2 (\"1/10/5\"): Gruppe 2 \"10\" hat mehr als 1 Stelle")}},
        {"an octet too long", with("IP_Address", QStringLiteral("192.168.1.2550")),
         {QStringLiteral("IP_Address (\"192.168.1.2550\"): Gruppe 4 \"2550\" hat mehr als 3 Stellen")}},
        {"an octet above 255", with("Gateway", QStringLiteral("300.000.000.001")),
         {QStringLiteral("Gateway (\"300.000.000.001\"): Gruppe 1 \"300\" liegt nicht in 0-255")}},
        {"a KNX line too long", with("KNXAddr", QStringLiteral("12.345.6")),
         {QStringLiteral("KNXAddr (\"12.345.6\"): Gruppe 2 \"345\" hat mehr als 2 Stellen")}},
        {"a KNX area above 15", with("KNXAddr", QStringLiteral("16.1.1")),
         {QStringLiteral("KNXAddr (\"16.1.1\"): Gruppe 1 \"16\" liegt nicht in 0-15")}},
        {"a group too many", with("Subnet", QStringLiteral("255.255.255.0.0")),
         {QStringLiteral("Subnet (\"255.255.255.0.0\"): mehr als 4 Gruppen")}},
        {"a blank after a digit", with("Ch3Val5", QStringLiteral("1 .2.003")),
         {QStringLiteral("Ch3Val5 (\"1 .2.003\"): Gruppe 1 \"1 \" ist keine Zahl")}},
        {"a group missing", with("Ch1Bit", QStringLiteral("1.2")), {QStringLiteral("Ch1Bit (\"1.2\"): ' 1.2.   '")}},
        {"two addresses, both named", twoAddresses,
         {QStringLiteral("IP_Address (\"192.1688.1.1\"): Gruppe 2"), QStringLiteral("Ch1Sw1 (\"1.20.3\"): Gruppe 2")}},
        {"a missing field", with("Ch2Dim5", QJsonValue(QJsonValue::Undefined)), {QStringLiteral("Ch2Dim5: fehlt")}},
        {"an unknown field", with("Ch1sw1", QStringLiteral("1.2.3")), {QStringLiteral("Ch1sw1: unbekanntes Feld")}},
        {"a check box as text", with("DHCP", QStringLiteral("ja")), {QStringLiteral("DHCP: true oder false erwartet")}},
        {"a group address as number", with("Ch1Sw1", 5), {QStringLiteral("Ch1Sw1: Text erwartet")}},
        {"another format", with("Format", QStringLiteral("Quv5")), {QStringLiteral("keine Quv4-Konfiguration")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = import(c.object);
        EXPECT_EQ(r.code, quvctl::ExitFile);
        for (const QString &text : c.says)
            EXPECT_TRUE(r.err.contains(text)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(path("i.json")));
        EXPECT_FALSE(QFile::exists(path("i.quv")));
    }

    const Result broken = runCli({QStringLiteral("import"), file("x.json", "{\"Format\": "), QStringLiteral("-o"),
                                  path("i.quv")});
    EXPECT_EQ(broken.code, quvctl::ExitFile);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("kein gültiges JSON")));
}

TEST_F(QuvctlConfigText, ImportStoresTheNameAsTheEncoderDoesAndSaysSo)
{
    QJsonObject o = exported(sampleImage());
    o.insert(QStringLiteral("DeviceName"), QStringLiteral("Ein sehr langer Gerätename mit über 39-Zeichen ✓"));
    ConfigImage image;
    const Result r = import(o, &image);
    ASSERT_EQ(r.code, quvctl::ExitOk);
    EXPECT_EQ(image.nameBytes(), QByteArray("Ein sehr langer Ger\xE4tename mit \xFC" "ber 39-"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("DeviceName wird als \"Ein sehr langer Gerätename mit über 39-\" gespeichert")))
        << r.err.toStdString();
}

// A number the window would store otherwise is stored so, and import says so, as it does
// for a long name; a number stored as given says nothing.
TEST_F(QuvctlConfigText, ImportSaysWhereANumberIsStoredAsTheWindowStoresIt)
{
    struct Case { const char *field; const char *text; int stored; const char *note; };
    const Case cases[] = {
        {"Ch1Vol", "40", 41, "Hinweis: Ch1Vol wird als 41 gespeichert, nicht als 40 (wie im Fenster: Lautstärken in Zweierschritten)\n"},
        {"Ch2Vol", "300", 255, "Hinweis: Ch2Vol wird als 255 gespeichert, nicht als 300 (wie im Fenster: höchstens 255)\n"},
        {"ChMLev", "300", 255, "Hinweis: ChMLev wird als 255 gespeichert, nicht als 300 (wie im Fenster: höchstens 255)\n"},
        {"Release", "1000", 255, "Hinweis: Release wird als 255 gespeichert, nicht als 1000 (wie im Fenster: höchstens 255)\n"},
        {"Ch1Vol", "41", 41, ""},
        {"Ch3Lev", "007", 7, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        QJsonObject o = exported(sampleImage());
        o.insert(QLatin1String(c.field), QLatin1String(c.text));
        ConfigImage image;
        const Result r = import(o, &image);
        ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
        EXPECT_EQ(r.err, QString::fromUtf8(c.note));
        EXPECT_EQ(exported(image).value(QLatin1String(c.field)).toString(), QString::number(c.stored));
    }
}

TEST_F(QuvctlConfigText, ExportOfAForeignImageSaysWhichBytesAnImportWouldChange)
{
    ConfigImage foreign = sampleImage();
    foreign.setGroupAddress(0, 0x8A03);
    foreign.setByte(ConfigImage::kNameOffset + 30, 'x'); // behind the name's zero byte
    const Result r = runCli({QStringLiteral("export"), file("f.quv", foreign.toByteArray())});
    ASSERT_EQ(r.code, quvctl::ExitOk);
    EXPECT_TRUE(r.err.contains(QStringLiteral("DeviceName (Offset 47), Ch1Sw1 (Offset 82)"))) << r.err.toStdString();
}

TEST_F(QuvctlConfigText, ShowAndExportReadTheFileAsTheWindowOpensIt)
{
    const QByteArray image = sampleImage().toByteArray();
    const Result longer = runCli({QStringLiteral("export"), file("long.quv", image + QByteArray(82, '\x7F'))});
    EXPECT_EQ(longer.code, quvctl::ExitOk);
    EXPECT_EQ(longer.out, runCli({QStringLiteral("export"), file("a.quv", image)}).out);

    const Result shorter = runCli({QStringLiteral("show"), file("short.quv", image.left(217))});
    EXPECT_EQ(shorter.code, quvctl::ExitFile);
    EXPECT_TRUE(shorter.err.contains(QStringLiteral("217 Bytes")));
    EXPECT_TRUE(shorter.out.isEmpty());
}

TEST_F(QuvctlConfigText, AFileThatCannotBeWrittenIsAFileError)
{
    const QString json = file("a.json", QJsonDocument(exported(sampleImage())).toJson());
    const Result r = runCli({QStringLiteral("import"), json, QStringLiteral("-o"), path("no/such/dir/b.quv")});
    EXPECT_EQ(r.code, quvctl::ExitFile);
    EXPECT_TRUE(r.err.contains(QStringLiteral("b.quv kann nicht erstellt werden."))) << r.err.toStdString();
}

// Run by the quvctl_file_faults test inside a private tmpfs (QUV_FAULT_DIR).
class QuvctlFileFaults : public QuvctlConfigText {
protected:
    void SetUp() override
    {
        if (quvtest::faultDir().isEmpty())
            GTEST_SKIP() << "needs the private tmpfs of quvctl_file_faults";
    }
};

// A full and a read-only file system: import fails where the write happens, says so
// and leaves the old file as it was.
TEST_F(QuvctlFileFaults, AFullOrReadOnlyFileSystemLeavesTheOldFileAndIsReported)
{
    const QString json = file("a.json", QJsonDocument(exported(sampleImage())).toJson());
    const QByteArray old(218, 'o');
    for (const quvtest::FileSystemFault &fault : quvtest::fileSystemFaults()) {
        SCOPED_TRACE(fault.what);
        const QString target = fault.make(QStringLiteral("b.quv"), old);
        ASSERT_FALSE(target.isEmpty()) << "the fault could not be made";
        const Result r = runCli({QStringLiteral("import"), json, QStringLiteral("-o"), target});
        EXPECT_EQ(r.code, quvctl::ExitFile) << r.err.toStdString();
        EXPECT_EQ(readFile(target), old);
        EXPECT_TRUE(r.err.contains(QStringLiteral("kann nicht erstellt werden."))) << r.err.toStdString();
        fault.clear();
    }
}
