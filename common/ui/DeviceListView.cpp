#include "common/ui/DeviceListView.h"

#include <QListWidget>

namespace quv {

namespace {
constexpr int kAddressRole = Qt::UserRole;
} // namespace

QHostAddress addressOf(const QListWidgetItem &item)
{
    bool ok = false;
    const quint32 v4 = item.data(kAddressRole).toUInt(&ok);
    return ok ? QHostAddress(v4) : QHostAddress();
}

void appendDeviceLine(QListWidget &list, const QString &line, const QHostAddress &address)
{
    auto *item = new QListWidgetItem(line);
    item->setData(kAddressRole, address.toIPv4Address());
    list.addItem(item);
}

bool hasSelectedLine(const QListWidget &list)
{
    return !list.selectedItems().isEmpty();
}

QHostAddress selectedDeviceAddress(const QListWidget &list)
{
    // The windows ask with every datagram: the current line, when selected, is found
    // without listing the selection. With several lines selected (the updater's batch,
    // whose jobs name their units themselves) it is the one the exchanges of the window's
    // own link go to.
    const QListWidgetItem *current = list.currentItem();
    if (current && current->isSelected())
        return addressOf(*current);
    const QList<QListWidgetItem *> items = list.selectedItems();
    if (items.isEmpty())
        return QHostAddress();
    return addressOf(*items.constFirst());
}

} // namespace quv
