// The rules that fill the group-address fields from an ETS export: by the data name in
// the Description, else by the name ets export writes; refusals and warnings.
#include "terrava/core/EtsAssignment.h"

#include "terrava/core/EtsWrite.h"
#include "terrava/core/ImageCodec.h"
#include "tests/support/EtsFixtures.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace terrava;
using etsfixture::Row;

namespace {

const QString kSaal = QStringLiteral("Saal");

EtsAssignment assign(const QList<Row> &rows, const QString &name = kSaal, const ConfigImage &image = ConfigImage())
{
    static EtsExport ets; // the assignment points into it
    ets = readEtsExport(etsfixture::xml(rows));
    return assignEtsAddresses(image, ets, name);
}

int slotOf(const char *name)
{
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        if (groupFieldName(slot) == QLatin1String(name))
            return slot;
    return -1;
}

} // namespace

TEST(EtsAssignment, FieldKindsAndCaptions)
{
    // Every one of the 68 fields has a caption of its own, and its kind follows the field's
    // data name.
    QSet<QString> captions;
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
        const QString name = groupFieldName(slot);
        captions.insert(etsCaption(slot));
        const int main = etsFieldType(groupKindOfSlot(slot)).main;
        const int expected = name.contains(QLatin1String("Sw")) || name.endsWith(QLatin1String("Bit")) ? 1
                             : name.contains(QLatin1String("Dim"))                                   ? 3
                                                                                                     : 5;
        EXPECT_EQ(main, expected) << name.toStdString();
    }
    EXPECT_EQ(captions.size(), ConfigImage::kGroupSlots);
    EXPECT_EQ(etsName(QStringLiteral("  Saal  "), slotOf("Ch1Sw1")), QStringLiteral("Saal Kanal 1 Schalten 1"));
    EXPECT_EQ(etsCaption(slotOf("Ch2Dim3")), QStringLiteral("Kanal 2 Dimmen 3"));
    EXPECT_EQ(etsCaption(slotOf("Ch3Val5")), QStringLiteral("Kanal 3 Wert 5"));
    EXPECT_EQ(etsCaption(slotOf("Ch4Bit")), QStringLiteral("Kanal 4 Status 1 Bit"));
    EXPECT_EQ(etsCaption(slotOf("Ch4Byt")), QStringLiteral("Kanal 4 Status 1 Byte"));
}

TEST(EtsAssignment, TwoUnitsAmongOtherTradesFillAll68FieldsByName)
{
    QList<Row> rows = etsfixture::otherTrades();
    rows += etsfixture::unitRows(QStringLiteral("Saal"), 3);
    rows += etsfixture::unitRows(QStringLiteral("Foyer"), 4);
    for (Row &r : rows) // names as a planner types them: other case, runs of blanks, blanks in front
        r.name = QStringLiteral(" \t") + r.name.replace(QStringLiteral("Kanal"), QStringLiteral("KANAL  "));
    for (const QString &unit : {QStringLiteral("Saal"), QStringLiteral("foyer")}) {
        SCOPED_TRACE(unit.toStdString());
        ConfigImage before;
        before.setGroupAddress(0, 0x0101);
        const EtsAssignment a = assign(rows, unit, before);
        EXPECT_TRUE(a.refusals.isEmpty()) << a.refusals.value(0).toStdString();
        EXPECT_TRUE(a.warnings.isEmpty()) << a.warnings.value(0).toStdString();
        ASSERT_EQ(a.assigned.size(), ConfigImage::kGroupSlots);
        const ConfigImage image = a.applied(before);
        const int main = unit == QLatin1String("Saal") ? 3 : 4;
        for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
            EXPECT_EQ(image.groupAddress(slot), etsfixture::unitAddress(main, slot)) << slot;
        EXPECT_EQ(a.assigned[0].before, 0x0101);
        EXPECT_TRUE(a.assigned[0].changes());
    }
}

TEST(EtsAssignment, DescriptionWinsOverNameAndIsAWholeWord)
{
    const int sw1 = slotOf("Ch1Sw1");
    const QList<Row> rows{
        {QStringLiteral("5/0/1"), QStringLiteral("Saal Kanal 1 Schalten 1"), {}, QStringLiteral("DPST-1-1")},
        {QStringLiteral("5/0/2"), QStringLiteral("Bühne"), QStringLiteral("Objekt ch1sw1 (Mikrofon)"), QStringLiteral("DPST-1-1")},
        {QStringLiteral("5/0/3"), QStringLiteral("Bühne"), QStringLiteral("Ch1Sw10 Ch1Sw1x xCh1Sw2"), QStringLiteral("DPST-1-1")},
    };
    const EtsAssignment a = assign(rows);
    ASSERT_EQ(a.assigned.size(), 1);
    EXPECT_EQ(a.assigned[0].slot, sw1);
    EXPECT_EQ(a.assigned[0].address.text(), QStringLiteral("5/0/2"));
    EXPECT_EQ(EtsAssignment::line(a.assigned[0]), QStringLiteral("Ch1Sw1  5/0/2  Bühne  DPST-1-1"));
}

TEST(EtsAssignment, DescriptionsOfTwoUnitsAreToldApartByName)
{
    // ets export writes the data names into Description; an export of two units then holds
    // each data name twice.
    ConfigImage saal, foyer;
    saal.setGroupAddress(0, 0x0801);  // 1/0/1
    foyer.setGroupAddress(0, 0x0802); // 1/0/2
    EtsExport ets = readEtsExport(etsExportXml(saal, kSaal));
    ets.entries += readEtsExport(etsExportXml(foyer, QStringLiteral("Foyer"))).entries;
    const EtsAssignment a = assignEtsAddresses(ConfigImage(), ets, QStringLiteral("Foyer"));
    ASSERT_EQ(a.assigned.size(), 1);
    EXPECT_EQ(a.assigned[0].address.text(), QStringLiteral("1/0/2"));
    // Without a name to tell them apart: refused.
    EXPECT_EQ(assignEtsAddresses(ConfigImage(), ets, QStringLiteral("Bar")).refusals.size(), 1);
}

TEST(EtsAssignment, RefusalsNameFieldAndAddress)
{
    const struct {
        QList<Row> rows;
        const char *says;
    } cases[] = {
        {{{QStringLiteral("1/0/1"), QStringLiteral("x"), QStringLiteral("Ch1Val1"), QStringLiteral("DPST-1-1")}},
         "Ch1Val1 (Kanal 1 Wert 1): 1/0/1 (Zeile 5, „x“) hat den Typ DPST-1-1, das Feld nimmt DPT 5 (1 Byte)"},
        {{{QStringLiteral("1/0/1"), QStringLiteral("x"), QStringLiteral("Ch2Dim1"), QStringLiteral("DPST-9-1")}},
         "Ch2Dim1 (Kanal 2 Dimmen 1): 1/0/1 (Zeile 5, „x“) hat den Typ DPST-9-1, das Feld nimmt DPT 3 (4 Bit)"},
        {{{QStringLiteral("1/0/1"), QStringLiteral("x"), QStringLiteral("Ch1Sw1"), QStringLiteral("DPST-1-1, DPST-5-1")}},
         "hat den Typ DPST-1-1, DPST-5-1"},
        {{{QStringLiteral("1/0/1"), QStringLiteral("x"), QStringLiteral("Ch1Bit"), QStringLiteral("DPT-5")}},
         "Ch1Bit (Kanal 1 Status 1 Bit): 1/0/1"},
        {{{QStringLiteral("1/0/1"), QStringLiteral("Saal Kanal 1 Schalten 1"), {}, QStringLiteral("DPST-1-1")},
          {QStringLiteral("1/0/2"), QStringLiteral("saal kanal 1  schalten 1"), {}, QStringLiteral("DPST-1-1")}},
         "Ch1Sw1 (Kanal 1 Schalten 1): 2 Adressen für ein Feld: 1/0/1 (Zeile 5, „Saal Kanal 1 Schalten 1“), 1/0/2"},
        {{{QStringLiteral("16/0/1"), QStringLiteral("x"), QStringLiteral("Ch1Sw1"), QStringLiteral("DPST-1-1")}},
         "Ch1Sw1 (Kanal 1 Schalten 1): 16/0/1 (Zeile 5, „x“) liegt in Hauptgruppe 16; das Gerät nimmt nur die Hauptgruppen 0–15"},
        {{{QStringLiteral("1/8/1"), QStringLiteral("x"), QStringLiteral("Ch1Sw1"), QStringLiteral("DPST-1-1")}},
         "Ch1Sw1 (Kanal 1 Schalten 1): 1/8/1 (Zeile 5, „x“) ist keine Gruppenadresse"},
        {{{QStringLiteral("0/0/0"), QStringLiteral("x"), QStringLiteral("Ch1Sw1"), QStringLiteral("DPST-1-1")}},
         "Ch1Sw1 (Kanal 1 Schalten 1): 0/0/0"},
        // Each field alone would take it (no type), but a switch and a value on one address
        // is a fault of the plan.
        {{{QStringLiteral("1/0/1"), QStringLiteral("x"), QStringLiteral("Ch1Sw1 Ch2Val1"), QString()}},
         "Ch1Sw1 (Kanal 1 Schalten 1), Ch2Val1 (Kanal 2 Wert 1): 1/0/1 (Zeile 5, „x“) auf Objekten verschiedener Größe (1 Bit, 1 Byte)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        const EtsAssignment a = assign(c.rows);
        ASSERT_EQ(a.refusals.size(), 1);
        EXPECT_TRUE(a.refusals[0].contains(QString::fromUtf8(c.says))) << a.refusals[0].toStdString();
        EXPECT_TRUE(a.assigned.isEmpty());
        EXPECT_TRUE(a.refused());
    }
}

TEST(EtsAssignment, WarningsStillFillTheField)
{
    const struct {
        const char *field;
        const char *type;
        const char *says; // "" for no warning
    } cases[] = {
        {"Ch1Sw1", "", "hat keinen Datenpunkttyp; übernommen, in ETS DPST-1-1 eintragen"},
        {"Ch1Val2", "DPT-5", "hat nur den Haupttyp DPT-5; übernommen, üblich ist DPST-5-1"},
        {"Ch1Sw2", "DPST-1-2", "hat den Typ DPST-1-2; übernommen, üblich ist DPST-1-1"},
        {"Ch1Byt", "DPST-5-4", "hat den Typ DPST-5-4; übernommen, üblich ist DPST-5-1"},
        {"Ch1Dim1", "DPST-x", "hat den unlesbaren Typ 'DPST-x'"},
        {"Ch1Dim2", "DPST-3-7", ""},
        {"Ch1Bit", "DPST-1-1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const EtsAssignment a = assign({{QStringLiteral("1/0/1"), QStringLiteral("x"), QString::fromLatin1(c.field),
                                         QString::fromLatin1(c.type)}});
        ASSERT_EQ(a.assigned.size(), 1);
        EXPECT_EQ(a.assigned[0].slot, slotOf(c.field));
        EXPECT_TRUE(a.refusals.isEmpty());
        if (*c.says == 0) {
            EXPECT_TRUE(a.warnings.isEmpty());
            continue;
        }
        ASSERT_EQ(a.warnings.size(), 1);
        EXPECT_TRUE(a.warnings[0].startsWith(QString::fromLatin1(c.field) + QStringLiteral(" (")));
        EXPECT_TRUE(a.warnings[0].contains(QString::fromUtf8(c.says))) << a.warnings[0].toStdString();
    }
}

TEST(EtsAssignment, ExportRenumberedComesBackIntoTheRightFields)
{
    // The unit's addresses as ets export writes them, in both files; ETS renumbers them (main
    // group 3 to 7, middle and sub groups shifted) and drops the Description: the names
    // bring each address back into its field.
    ConfigImage image;
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        image.setGroupAddress(slot, etsfixture::unitAddress(3, slot));
    image.setGroupAddress(slotOf("Ch2Sw1"), etsfixture::unitAddress(3, slotOf("Ch1Sw1"))); // one switch for two channels
    for (const QByteArray &written : {etsExportXml(image, kSaal), etsExportCsv(image, kSaal)}) {
        EtsExport ets = readEtsExport(written);
        EXPECT_EQ(ets.entries.size(), ConfigImage::kGroupSlots - 1);
        QList<Row> renumbered;
        for (const EtsEntry &e : ets.entries)
            renumbered.append({QStringLiteral("7/%1/%2").arg(7 - e.address->middle).arg(255 - e.address->sub), e.name(),
                               QString(), e.typeText()});
        const EtsAssignment a = assign(renumbered);
        EXPECT_TRUE(a.refusals.isEmpty());
        EXPECT_TRUE(a.warnings.isEmpty());
        // Ch2Sw1 shared Ch1Sw1's entry and so its name: without the Description it keeps
        // what it holds.
        EXPECT_EQ(a.assigned.size(), ConfigImage::kGroupSlots - 1);
        const ConfigImage back = a.applied(image);
        for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
            if (slot == slotOf("Ch2Sw1"))
                continue;
            const EtsAddress was = etsAddress(image.groupAddress(slot));
            EXPECT_EQ(back.groupAddress(slot), (EtsAddress{7, 7 - was.middle, 255 - was.sub}.value())) << slot;
        }
        // With the Description as written, both fields come back from the one address.
        const EtsAssignment same = assignEtsAddresses(ConfigImage(), ets, kSaal);
        EXPECT_EQ(same.assigned.size(), ConfigImage::kGroupSlots);
        EXPECT_EQ(same.applied(ConfigImage()), image);
    }
}
