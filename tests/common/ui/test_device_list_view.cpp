#include "common/ui/DeviceListView.h"

#include <QListWidget>
#include <gtest/gtest.h>

// The selected line's address, however the selection came about: by the current line,
// cleared while the current line stays, or set on another line than the current one.
TEST(DeviceListView, SelectedAddressFollowsTheSelectionNotTheCurrentLine)
{
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    // The line's text is only shown: the address each line keeps is what counts.
    quv::appendDeviceLine(list, QStringLiteral("192.168.001.250 Saal"), QHostAddress(QStringLiteral("192.168.1.250")));
    quv::appendDeviceLine(list, QStringLiteral("010.000.000.007 Foyer"), QHostAddress(QStringLiteral("10.0.0.7")));
    quv::appendDeviceLine(list, QStringLiteral("999.999.999.999"), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(quv::selectedDeviceAddress(list).isNull());
    EXPECT_FALSE(quv::hasSelectedLine(list));

    list.setCurrentRow(1);
    EXPECT_EQ(quv::selectedDeviceAddress(list), QHostAddress(QStringLiteral("10.0.0.7")));
    EXPECT_TRUE(quv::hasSelectedLine(list));

    list.clearSelection(); // the current line stays, unselected
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(quv::selectedDeviceAddress(list).isNull());

    list.item(2)->setSelected(true); // selected without becoming current
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_EQ(quv::selectedDeviceAddress(list), QHostAddress(QStringLiteral("127.0.0.1")));

    list.clear();
    EXPECT_TRUE(quv::selectedDeviceAddress(list).isNull());
}
