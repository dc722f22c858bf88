#include "DeviceListView.h"

#include <QListWidget>

namespace quv {

QString deviceAddressText(const QString &deviceEntry)
{
    return deviceEntry.left(15);
}

bool hasSelectedLine(const QListWidget &list)
{
    return !list.selectedItems().isEmpty();
}

QString selectedDeviceAddress(const QListWidget &list)
{
    const QList<QListWidgetItem *> items = list.selectedItems();
    if (items.isEmpty())
        return QString();
    return deviceAddressText(items.constFirst()->text());
}

} // namespace quv
