// The device list as a window shows a search: once a line has a mark, every line's text
// starts at the same place, marked or not; a list without marks has no icons.
#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "devicelink/ui/SearchListView.h"
#include "tests/support/FakePeer.h"

#include <QListWidget>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

using namespace devicelink;

namespace {

// The delegate's own view of an item, to ask the style where it draws the text.
struct ItemOption : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

int textLeft(const QListWidget &list, int row)
{
    const QModelIndex index = list.model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.widget = &list;
    option.rect = list.visualRect(index);
    option.decorationSize = list.iconSize();
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.features |= QStyleOptionViewItem::HasDisplay;
    ItemOption delegate;
    delegate.initStyleOption(&option, index);
    return list.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &list).left();
}

} // namespace

TEST(SearchList, MarkedAndUnmarkedLinesStartTheirTextAtTheSamePlace)
{
    const int lo = quvtest::loopbackIndex();
    ASSERT_GT(lo, 0);
    quvtest::FakePeer peer;
    std::vector<NetworkInterface> interfaces = {
        NetworkInterface{QStringLiteral("lan"), lo, true, false, false, {{QHostAddress(QStringLiteral("127.0.0.1")), 24},
                                                                         {QHostAddress(QStringLiteral("192.168.1.10")), 24}}}};
    DeviceLink link{kConfigGateMs, LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost),
                                               [&interfaces] { return interfaces; }}};
    Discovery discovery{link, Discovery::For::Configuration};
    QWidget window;
    QListWidget list(&window);
    list.setGeometry(10, 10, 400, 200);
    SearchListView view(discovery, list);
    link.open();
    discovery.search();
    const auto answer = [&](quint8 c, quint8 d, const QByteArray &text) {
        link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, c, d, text, "V1"),
                     QHostAddress(QStringLiteral("127.0.0.1")), lo);
    };

    struct Case {
        const char *what;
        quint8 c, d;
        const char *text;
    };
    const Case cases[] = {
        {"in the adapter's network", 1, 251, "Foyer"},
        {"in another network (marked)", 50, 209, "Werk"},
        {"two units at one address (marked)", 1, 250, "Saal"},
        {"", 1, 250, "Neu"},
        {"in the adapter's network, after the marks", 1, 252, "Technik"},
    };
    window.show();
    answer(cases[0].c, cases[0].d, cases[0].text);
    EXPECT_TRUE(list.item(0)->icon().isNull()) << "no mark yet: no room made for one";
    for (const Case &c : cases)
        if (&c != &cases[0])
            answer(c.c, c.d, c.text);
    ASSERT_EQ(list.count(), int(std::size(cases)));
    ASSERT_FALSE(list.item(0)->toolTip().contains(QStringLiteral("anderes Netz")));
    ASSERT_TRUE(list.item(1)->toolTip().contains(QStringLiteral("anderes Netz")));

    const int left = textLeft(list, 0);
    EXPECT_GT(left, list.visualRect(list.model()->index(0, 0)).left() + list.iconSize().width() / 2)
        << "the text starts beside the place of a mark";
    for (int row = 0; row < list.count(); ++row) {
        SCOPED_TRACE(cases[row].what);
        EXPECT_EQ(textLeft(list, row), left);
        // The text stays the line's own.
        EXPECT_TRUE(list.item(row)->text().contains(QString::fromLatin1(cases[row].text)));
    }

    // The next search starts without marks again.
    view.clear();
    discovery.search();
    answer(cases[0].c, cases[0].d, cases[0].text);
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.item(0)->icon().isNull());
}

// A line's tooltip names the unit's hardware address once the search's wait is over and
// the neighbour table knows it; a unit the table does not know keeps its tooltip.
TEST(SearchList, TheTooltipNamesTheHardwareAddressOnceTheWaitIsOver)
{
    const int lo = quvtest::loopbackIndex();
    ASSERT_GT(lo, 0);
    quvtest::FakePeer peer;
    const QHostAddress known(QStringLiteral("127.0.0.1"));
    const QHostAddress unknown(QStringLiteral("127.0.0.2"));
    LinkSettings settings{0, peer.port(), QHostAddress(QHostAddress::LocalHost), [lo] {
                              return std::vector<NetworkInterface>{
                                  {QStringLiteral("lan"), lo, true, false, false, {{QHostAddress(QStringLiteral("127.0.0.1")), 8}}}};
                          }};
    settings.neighbours = [&] { return std::vector<Neighbour>{{known, lo, QStringLiteral("02:00:00:00:01:50")}}; };
    DeviceLink link{kConfigGateMs, settings};
    Discovery discovery{link, Discovery::For::Configuration};
    QWidget window;
    QListWidget list(&window);
    SearchListView view(discovery, list);
    link.open();
    discovery.search();
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 127, 0, 0, 1, "Saal", "V1"), known, lo);
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 127, 0, 0, 2, "Foyer", "V1"), unknown, lo);
    const QString adapter = QStringLiteral("Adapter: lan, dieser Computer: 127.0.0.1");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->toolTip(), adapter);
    Q_EMIT link.gate().expired();
    EXPECT_EQ(list.item(0)->toolTip(), adapter + QStringLiteral("\nHardware-Adresse: 02:00:00:00:01:50"));
    EXPECT_EQ(list.item(1)->toolTip(), adapter);
}

// The selected line's address, however the selection came about: by the current line,
// cleared while the current line stays, or set on another line than the current one.
TEST(SearchListView, SelectedAddressFollowsTheSelectionNotTheCurrentLine)
{
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    // The line's text is only shown: the address each line keeps is what counts.
    appendDeviceLine(list, QStringLiteral("192.168.001.250 Saal"), QHostAddress(QStringLiteral("192.168.1.250")));
    appendDeviceLine(list, QStringLiteral("010.000.000.007 Foyer"), QHostAddress(QStringLiteral("10.0.0.7")));
    appendDeviceLine(list, QStringLiteral("999.999.999.999"), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(selectedDeviceAddress(list).isNull());
    EXPECT_FALSE(hasSelectedLine(list));

    list.setCurrentRow(1);
    EXPECT_EQ(selectedDeviceAddress(list), QHostAddress(QStringLiteral("10.0.0.7")));
    EXPECT_TRUE(hasSelectedLine(list));

    list.clearSelection(); // the current line stays, unselected
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(selectedDeviceAddress(list).isNull());

    list.item(2)->setSelected(true); // selected without becoming current
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_EQ(selectedDeviceAddress(list), QHostAddress(QStringLiteral("127.0.0.1")));

    list.clear();
    EXPECT_TRUE(selectedDeviceAddress(list).isNull());
}
