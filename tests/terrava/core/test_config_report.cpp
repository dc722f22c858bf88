// The printed page of a configuration: what it shows of each kind of field.
#include "terrava/core/ConfigFields.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/core/ConfigReport.h"

#include <QStringList>
#include <functional>
#include <algorithm>
#include <gtest/gtest.h>

using namespace terrava;

namespace {

// The start-up configuration with the given values, as the window writes it.
ConfigImage image(const std::function<void(WindowValues &)> &change)
{
    WindowValues v = throughFields(startupWindowValues());
    change(v);
    return encodeImage(throughFields(v));
}

} // namespace

TEST(ConfigPage, ShowsEachFieldAsThePageNeedsIt)
{
    const struct {
        const char *what;
        std::function<void(WindowValues &)> change;
        QStringList shown;
        QStringList notShown;
    } cases[] = {
        {"address fields hidden by DHCP are named so",
         [](WindowValues &v) { v.dhcp = true; },
         {QStringLiteral("DHCP: <b>ja</b>"), QStringLiteral("IP-Adresse: <b>192.168.001.250 (ausgeblendet: DHCP)</b>")},
         {}},
        {"without DHCP the addresses stand alone",
         [](WindowValues &) {},
         {QStringLiteral("DHCP: <b>nein</b>"), QStringLiteral("IP-Adresse: <b>192.168.001.250</b>")},
         {QStringLiteral("ausgeblendet")}},
        {"number fields without their blanks, the pause with its unit",
         [](WindowValues &v) { v.release = QStringLiteral("5"); },
         {QStringLiteral("Umschaltpause: <b>5 s</b>"), QStringLiteral("<td>20</td>")},
         {QStringLiteral("<b>_"), QStringLiteral(">_")}},
        {"a device name is text, not markup",
         [](WindowValues &v) { v.deviceName = QStringLiteral("<b>A&B</b>"); },
         {QStringLiteral("<h2>&lt;b&gt;A&amp;B&lt;/b&gt;</h2>")},
         {QStringLiteral("<b>A&B</b>")}},
        {"stacked addresses by their number, empty ones left out",
         [](WindowValues &v) {
             v.groups[size_t(groupSlot(GroupKind::Switch, 1, 2))] = QStringLiteral("1.2.3");
             v.groups[size_t(groupSlot(GroupKind::Switch, 1, 4))] = QStringLiteral("1.2.4");
         },
         {QStringLiteral("<td>2: 01.2.003<br/>4: 01.2.004</td>")},
         {QStringLiteral("1: "), QStringLiteral("__")}},
    };
    for (const auto &c : cases) {
        const QString html = ConfigPage{}.html(image(c.change));
        for (const QString &s : c.shown)
            EXPECT_TRUE(html.contains(s)) << c.what << ": " << s.toStdString() << "\n" << html.toStdString();
        for (const QString &s : c.notShown)
            EXPECT_FALSE(html.contains(s)) << c.what << ": " << s.toStdString();
    }
}

TEST(ConfigPage, AGroupNoteStandsBesideEachFilledAddressOnly)
{
    // Each filled field is asked about by its slot and the address it shows; a marked note
    // stands out.
    std::vector<std::pair<int, GroupAddress>> asked;
    ConfigPage page;
    const int dim = groupSlot(GroupKind::Dim, 3, 1);
    const int bit = groupSlot(GroupKind::Bit, 2, 1);
    const int value = groupSlot(GroupKind::Value, 1, 2);
    page.groupNote = [&](int slot, GroupAddress address) {
        asked.emplace_back(slot, address);
        if (slot == dim)
            return ConfigPage::Note{QStringLiteral("Licht <Bühne>"), false};
        if (slot == value)
            return ConfigPage::Note{QStringLiteral("fehlt"), true};
        return ConfigPage::Note{};
    };
    const QString html = page.html(image([&](WindowValues &v) {
        v.groups[size_t(dim)] = QStringLiteral("3.4.5");
        v.groups[size_t(bit)] = QStringLiteral("3.4.6");
        v.groups[size_t(value)] = QStringLiteral("15.7.255");
    }));
    std::sort(asked.begin(), asked.end());
    const std::vector<std::pair<int, GroupAddress>> expected{
        {dim, GroupAddress(3 << 11 | 4 << 8 | 5)}, {bit, GroupAddress(3 << 11 | 4 << 8 | 6)}, {value, GroupAddress(0x7fff)}};
    std::vector<std::pair<int, GroupAddress>> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(asked, sorted);
    EXPECT_TRUE(html.contains(QStringLiteral("1: 03.4.005 <small>Licht &lt;Bühne&gt;</small>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("2: 15.7.255 <small><b>fehlt</b></small>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<td>03.4.006</td>"))) << html.toStdString();
}
