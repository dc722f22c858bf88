#include "terrava/core/ConfigFields.h"
#include "terrava/ui/ConfigLayout.h"

#include <QPoint>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

using namespace terrava;

// The controls stand where the window was drawn, in pixels of its client area; none
// overlaps another, a caption or the device area, and the tab order goes through every field once.
TEST(ConfigLayout, FieldsStandWhereTheWindowWasDrawn)
{
    struct Case { const char *name; QRect control; };
    const Case cases[] = {
        {"Ch1Auto", QRect(96, 48, 17, 17)},     {"Ch4Prio", QRect(360, 88, 17, 17)},
        {"Ch1Vol", QRect(96, 120, 73, 21)},     {"Ch3Lev", QRect(272, 160, 73, 21)},
        {"ChMLev", QRect(448, 160, 73, 21)},    {"Ch1Sw1", QRect(96, 200, 73, 21)},
        {"Ch4Sw5", QRect(360, 296, 73, 21)},    {"Ch2Dim1", QRect(184, 328, 73, 21)},
        {"Ch3Val2", QRect(272, 480, 73, 21)},   {"Ch1Bit", QRect(96, 584, 73, 21)},
        {"Ch4Byt", QRect(360, 616, 73, 21)},    {"Release", QRect(584, 48, 41, 21)},
        {"DHCP", QRect(584, 96, 97, 17)},       {"IP_Address", QRect(584, 136, 121, 21)},
        {"Subnet", QRect(584, 176, 121, 21)},   {"Gateway", QRect(584, 216, 121, 21)},
        {"KNXAddr", QRect(584, 256, 81, 21)},   {"DeviceName", QRect(584, 296, 153, 21)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConfigLayout::place(*configField(QLatin1String(c.name))).control, c.control) << c.name;

    using C = ConfigLayout::Caption;
    const ConfigLayout::Place release = ConfigLayout::place(*configField(QStringLiteral("Release")));
    EXPECT_EQ(release.caption, C::Above);
    EXPECT_EQ(release.captionAt, QPoint(584, 24));
    EXPECT_EQ(release.unitAt, QPoint(632, 51));
    EXPECT_EQ(ConfigLayout::place(*configField(QStringLiteral("DHCP"))).caption, C::OnControl);
    EXPECT_EQ(ConfigLayout::place(*configField(QStringLiteral("Ch2Sw3"))).caption, C::Grid);
    const ConfigLayout::Place gateway = ConfigLayout::place(*configField(QStringLiteral("Gateway")));
    EXPECT_EQ(gateway.captionAt, QPoint(584, 200));
    EXPECT_EQ(gateway.captionName, QStringLiteral("gatewayCaption"));
    EXPECT_EQ(ConfigLayout::place(*configField(QStringLiteral("KNXAddr"))).captionAt, QPoint(584, 240));
    EXPECT_EQ(ConfigLayout::columnHeadingAt(0), QPoint(96, 24));
    EXPECT_EQ(ConfigLayout::columnHeadingAt(4), QPoint(448, 24));
    EXPECT_EQ(ConfigLayout::rowCaptionAt(ConfigGrid::PrioRow), QPoint(16, 88));
    EXPECT_EQ(ConfigLayout::rowCaptionAt(ConfigGrid::DimRow), QPoint(16, 328));
    EXPECT_EQ(ConfigLayout::rowCaptionAt(ConfigGrid::ByteRow), QPoint(16, 616));

    // A caption above its control takes one 13-pixel line of the 8-point font.
    const QRect client(QPoint(0, 0), ConfigLayout::clientSize());
    std::vector<std::pair<QString, QRect>> taken;
    for (const ConfigField &f : configFields()) {
        const ConfigLayout::Place p = ConfigLayout::place(f);
        EXPECT_TRUE(client.contains(p.control)) << f.name.toStdString();
        taken.emplace_back(f.name, p.control);
        if (p.caption == C::Above)
            taken.emplace_back(f.name + QStringLiteral(" caption"), QRect(p.captionAt, QSize(p.control.width(), 13)));
    }
    const ConfigLayout::DeviceArea area = ConfigLayout::deviceArea();
    for (const auto &[name, rect] : {std::pair{"searchButton", area.searchButton}, {"deviceList", area.deviceList},
                                     {"uploadButton", area.uploadButton}, {"downloadButton", area.downloadButton},
                                     {"devicePicture", area.picture}}) {
        EXPECT_TRUE(client.contains(rect)) << name;
        taken.emplace_back(QLatin1String(name), rect);
    }
    for (size_t i = 0; i < taken.size(); ++i)
        for (size_t j = i + 1; j < taken.size(); ++j)
            EXPECT_FALSE(taken[i].second.intersects(taken[j].second))
                << taken[i].first.toStdString() << " over " << taken[j].first.toStdString();

    const std::vector<const ConfigField *> order = ConfigLayout::tabOrder();
    QStringList names;
    for (const ConfigField *f : order)
        names << f->name;
    ASSERT_EQ(names.size(), 92);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 92);
    const QStringList start{QStringLiteral("Ch1Auto"), QStringLiteral("Ch1Prio"), QStringLiteral("Ch1Vol"),
                            QStringLiteral("Ch1Lev"), QStringLiteral("Ch2Auto")};
    EXPECT_EQ(names.mid(0, 5), start);
    const QStringList end{QStringLiteral("Ch4Byt"), QStringLiteral("Release"), QStringLiteral("DHCP"),
                          QStringLiteral("IP_Address"), QStringLiteral("Subnet"), QStringLiteral("Gateway"),
                          QStringLiteral("KNXAddr"), QStringLiteral("DeviceName")};
    EXPECT_EQ(names.mid(84), end);
    EXPECT_EQ(names.indexOf(QStringLiteral("ChMLev")), 16);
    EXPECT_EQ(names.indexOf(QStringLiteral("Ch1Sw1")), 17);
    EXPECT_EQ(names.indexOf(QStringLiteral("Ch2Sw1")), 22); // after the five of channel 1
    EXPECT_EQ(names.indexOf(QStringLiteral("Ch1Dim1")), 37);
}
