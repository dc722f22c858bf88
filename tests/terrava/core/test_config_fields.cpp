#include "terrava/core/ConfigFields.h"
#include "terrava/core/ConfigImage.h"
#include "tests/terrava/core/CodecTexts.h"

#include <QSet>
#include <optional>
#include <gtest/gtest.h>

using namespace terrava;

// Each field's place in the window: grid column, row and number within the cell, or its
// row of the network block; the caption the table gives it.
TEST(ConfigFields, EachFieldHasItsPlaceAndCaption)
{
    using A = ConfigField::Area;
    struct Case { const char *name; A area; int column; int row; int number; const char *caption; };
    const Case cases[] = {
        {"Ch1Auto", A::Grid, 0, ConfigGrid::AutoRow, 1, "Channel 1 / Automatik"},
        {"Ch4Prio", A::Grid, 3, ConfigGrid::PrioRow, 1, "Channel 4 / Priorität-Master"},
        {"Ch2Vol", A::Grid, 1, ConfigGrid::VolumeRow, 1, "Channel 2 / Lautstärke"},
        {"ChMLev", A::Grid, 4, ConfigGrid::LevelRow, 1, "Channel Master / Pegel"},
        {"Ch2Sw3", A::Grid, 1, ConfigGrid::SwitchRow, 3, "Channel 2 / Schalten 3"},
        {"Ch3Dim5", A::Grid, 2, ConfigGrid::DimRow, 5, "Channel 3 / Dimmen 5"},
        {"Ch1Val1", A::Grid, 0, ConfigGrid::ValueRow, 1, "Channel 1 / Wert 1"},
        {"Ch4Bit", A::Grid, 3, ConfigGrid::BitRow, 1, "Channel 4 / Status 1 Bit"},
        {"Ch1Byt", A::Grid, 0, ConfigGrid::ByteRow, 1, "Channel 1 / Status 1 Byte"},
        {"Release", A::Network, 0, int(NetworkRow::Release), 1, "Umschaltpause"},
        {"DHCP", A::Network, 0, int(NetworkRow::Dhcp), 1, "DHCP"},
        {"IP_Address", A::Network, 0, int(NetworkRow::IpAddress), 1, "IP-Adresse"},
        {"Subnet", A::Network, 0, int(NetworkRow::Subnet), 1, "Subnet"},
        {"Gateway", A::Network, 0, int(NetworkRow::Gateway), 1, "Gateway"},
        {"KNXAddr", A::Network, 0, int(NetworkRow::KnxAddr), 1, "KNX phy.Adresse"},
        {"DeviceName", A::Network, 0, int(NetworkRow::DeviceName), 1, "Gerätename"},
    };
    for (const Case &c : cases) {
        const ConfigField *f = configField(QLatin1String(c.name));
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->area, c.area) << c.name;
        EXPECT_EQ(f->column, c.column) << c.name;
        EXPECT_EQ(f->row, c.row) << c.name;
        EXPECT_EQ(f->number, c.number) << c.name;
        EXPECT_EQ(f->caption, s(c.caption)) << c.name;
        if (c.area == A::Network)
            EXPECT_EQ(&configField(NetworkRow(c.row)), f) << c.name;
    }
    EXPECT_EQ(configField(QStringLiteral("Release"))->unit, QStringLiteral("s"));

    // 92 fields, each at its index, each place taken once, a group field where its slot says.
    const std::vector<ConfigField> &fields = configFields();
    ASSERT_EQ(fields.size(), 92u);
    QSet<QString> places;
    for (size_t i = 0; i < fields.size(); ++i) {
        const ConfigField &f = fields[i];
        EXPECT_EQ(f.index, int(i)) << f.name.toStdString();
        places.insert(QStringLiteral("%1 %2 %3 %4").arg(int(f.area)).arg(f.column).arg(f.row).arg(f.number));
        if (f.kind != FieldKind::Group)
            continue;
        const std::optional<DecodedGroupSlot> slot = decodeGroupSlot((f.offset - ConfigImage::kGroupOffset) / 2);
        ASSERT_TRUE(slot) << f.name.toStdString();
        EXPECT_EQ(f.column, slot->channel - 1) << f.name.toStdString();
        EXPECT_EQ(f.row, ConfigGrid::groupRow(slot->kind)) << f.name.toStdString();
        EXPECT_EQ(f.number, slot->number) << f.name.toStdString();
        EXPECT_LE(f.number, ConfigGrid::fieldsPerCell(f.row)) << f.name.toStdString();
    }
    EXPECT_EQ(places.size(), int(fields.size()));
}
