#pragma once

#include <QHostAddress>
#include <QString>

class QListWidget;
class QListWidgetItem;

namespace quv {

// Appends a device line; the line keeps the device's address beside its text.
void appendDeviceLine(QListWidget &list, const QString &line, const QHostAddress &address);

// The device address a line keeps.
QHostAddress addressOf(const QListWidgetItem &item);
// The address of the line selected in a device list; a null address while no line is
// selected. With several selected: the current line when selected, else the first selected.
QHostAddress selectedDeviceAddress(const QListWidget &list);
bool hasSelectedLine(const QListWidget &list);

} // namespace quv
