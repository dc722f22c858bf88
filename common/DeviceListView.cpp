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
    // The windows ask with every datagram; in a single-selection list the current line,
    // when selected, is the selected one, found without listing the selection.
    if (list.selectionMode() == QAbstractItemView::SingleSelection) {
        const QListWidgetItem *current = list.currentItem();
        if (current && current->isSelected())
            return deviceAddressText(current->text());
    }
    const QList<QListWidgetItem *> items = list.selectedItems();
    if (items.isEmpty())
        return QString();
    return deviceAddressText(items.constFirst()->text());
}

} // namespace quv
