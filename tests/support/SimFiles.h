#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// What the end-to-end tests read of the device stand-in's run: the files it keeps per
// device under QUVSIM_STATE_DIR and its log QUVSIM_LOG (scripts/netns/run.sh sets both).
namespace quvtest {

// A file's bytes, empty when it cannot be read.
QByteArray readFile(const QString &path);

// QUVSIM_STATE_DIR/DEVICE/NAME: "state.json", "config.bin", "firmware.bin".
QString simStateFile(const QString &device, const char *name);

// The device's state.json.
QJsonObject simDeviceState(const QString &device);

// The log's entries, one JSON object a datagram, in the order written.
QList<QJsonObject> simLog();

} // namespace quvtest
