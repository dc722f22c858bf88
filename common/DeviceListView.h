#pragma once

#include <QString>

class QListWidget;

namespace quv {

// The first 15 characters of a device line: the device's dotted quad, three digits a group.
QString deviceAddressText(const QString &deviceEntry);

// The DeviceAddressText of the line selected in a device list, or an empty text while
// no line is selected.
QString selectedDeviceAddress(const QListWidget &list);
bool hasSelectedLine(const QListWidget &list);

} // namespace quv
