#include "devicelink/UnitIdentity.h"

#include <gtest/gtest.h>

using namespace devicelink;

namespace {

UnitIdentity unit(const char *address, const char *text1, const char *text2, const char *hardware)
{
    UnitIdentity u;
    u.address = QHostAddress(QString::fromLatin1(address));
    u.text1 = QString::fromUtf8(text1);
    u.text2 = QString::fromUtf8(text2);
    u.hardwareAddress = QString::fromLatin1(hardware);
    return u;
}

} // namespace

TEST(UnitIdentityRules, WhoTheUnitIs)
{
    const char *mac1 = "02:00:00:00:01:01";
    const char *mac2 = "02:00:00:00:01:02";
    const struct Case {
        const char *name;
        UnitIdentity before;
        UnitIdentity now;
        bool same;
        bool byHardware;
        QStringList notes;
        QString reason;
    } cases[] = {
        {"same hardware, nothing changed", unit("192.168.1.250", "Saal", "V1.00", mac1),
         unit("192.168.1.250", "Saal", "V1.00", mac1), true, true, {}, {}},
        {"same hardware after an update", unit("192.168.1.250", "Saal", "V1.00", mac1),
         unit("192.168.1.250", "Saal", "V2.00", mac1), true, true, {QStringLiteral("Firmware V1.00 → V2.00")}, {}},
        {"same hardware, renamed and updated", unit("192.168.1.250", "Saal", "V1.00", mac1),
         unit("192.168.1.250", "Bühne", "V2.00", mac1), true, true,
         {QStringLiteral("umbenannt: 'Saal' → 'Bühne'"), QStringLiteral("Firmware V1.00 → V2.00")}, {}},
        {"same hardware at another address", unit("192.168.1.250", "Saal", "V1.00", mac1),
         unit("192.168.1.77", "Saal", "V1.00", mac1), true, true, {}, {}},
        {"a replacement: another hardware address with the old texts", unit("192.168.1.250", "Saal", "V1.00", mac1),
         unit("192.168.1.250", "Saal", "V1.00", mac2), false, true, {},
         QStringLiteral("anderes Gerät: Hardware-Adresse 02:00:00:00:01:02 ('Saal'), gesichert war 02:00:00:00:01:01 ('Saal')")},
        {"old backup: the name decides, a new version is a note", unit("192.168.1.250", "Saal", "V1.00", ""),
         unit("192.168.1.250", "Saal", "V2.00", mac1), true, false, {QStringLiteral("Firmware V1.00 → V2.00")}, {}},
        {"old backup, renamed", unit("192.168.1.250", "Saal", "V1.00", ""),
         unit("192.168.1.250", "Bühne", "V1.00", mac1), false, false, {},
         QStringLiteral("antwortet als 'Bühne', gesichert war 'Saal' (Hardware-Adresse in der Sicherung nicht bekannt)")},
        {"routed unit, renamed", unit("192.168.1.250", "Saal", "V1.00", mac1), unit("192.168.1.250", "Bühne", "V1.00", ""),
         false, false, {}, QStringLiteral("antwortet als 'Bühne', gesichert war 'Saal' (Hardware-Adresse des Geräts nicht bekannt)")},
        {"neither known, another address", unit("192.168.1.250", "Saal", "V1.00", ""),
         unit("192.168.1.251", "Saal", "V1.00", ""), false, false, {},
         QStringLiteral("antwortet unter 192.168.1.251, gesichert war 192.168.1.250")},
        {"neither known, the same", unit("192.168.1.250", "Saal", "V1.00", ""), unit("192.168.1.250", "Saal", "V1.00", ""),
         true, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IdentityCheck check = checkIdentity(c.before, c.now);
        EXPECT_EQ(check.same(), c.same);
        EXPECT_EQ(check.byHardware, c.byHardware);
        EXPECT_EQ(check.notes, c.notes);
        EXPECT_EQ(check.reason, c.reason);
    }
}

TEST(UnitIdentityRules, HardwareAddressesInOneForm)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"02:00:5E:10:01:FA", "02:00:5e:10:01:fa"},
        {"02-00-5e-10-01-fa", "02:00:5e:10:01:fa"}, // as Windows prints it
        {" 02:00:5e:10:01:fa\n", "02:00:5e:10:01:fa"},
        {"00:00:00:00:00:00", ""}, // what the table shows for an unresolved entry
        {"02:00:5e:10:01", ""},
        {"02:00:5e:10:01:fa:07", ""},
        {"02:00:5e:10:1:fa", ""},
        {"02:00:5e:10:01:fg", ""},
        {"02:00:5e:10:+1:fa", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalHardwareAddress(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
}
