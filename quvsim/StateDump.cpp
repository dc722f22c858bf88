#include "quvsim/StateDump.h"

#include "quvsim/SimDevice.h"

#include "common/Cp1252.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <cstdio>

namespace quvsim {

namespace {

// Puts the finished temporary file in place in one step. POSIX rename replaces the old
// file atomically; elsewhere the old file goes first.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    QFile::remove(to);
    return QFile::rename(from, to);
#endif
}

// Written beside the target and renamed over it, so that a reader sees the old file or
// the new one, never half of one. No sync to disk: the dump is for readers now, and a
// thousand devices must not wait for the disk.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        if (replaceFile(temporary, path))
            return true;
    }
    if (error)
        *error = path % QStringLiteral(": ") % (file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("cannot replace the file"));
    QFile::remove(temporary);
    return false;
}

} // namespace

QJsonObject stateJson(const SimDevice &device)
{
    QJsonArray channels;
    int number = 1;
    for (const ChannelState &c : device.channels()) {
        QJsonObject o{{QStringLiteral("channel"), number},
                      {QStringLiteral("level"), c.level},
                      {QStringLiteral("on"), c.on},
                      {QStringLiteral("automatic"), c.automatic},
                      {QStringLiteral("priorityMaster"), c.priorityMaster}};
        if (number <= 4)
            o.insert(QStringLiteral("dimming"), QLatin1String(dimmingName(c.dimming)));
        channels.append(o);
        ++number;
    }
    const DeviceIdentity &id = device.identity();
    return QJsonObject{
        {QStringLiteral("address"), id.address.toString()},
        {QStringLiteral("name"), quv::fromCp1252(device.currentName().constData(), device.currentName().size())},
        {QStringLiteral("version"), quv::fromCp1252(id.version.constData(), id.version.size())},
        {QStringLiteral("configurationUploads"), device.configurationUploads()},
        {QStringLiteral("firmwareUpdates"), device.firmwareUpdates()},
        {QStringLiteral("firmwareBytes"), int(device.firmware().size())},
        {QStringLiteral("commandsAccepted"), device.commandsAccepted()},
        {QStringLiteral("commandsRejected"), device.commandsRejected()},
        {QStringLiteral("channels"), channels},
    };
}

bool writeDeviceState(const QString &dir, const SimDevice &device, QString *error)
{
    const QString folder = dir % QLatin1Char('/') % device.identity().address.toString();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = folder % QStringLiteral(": cannot create the folder");
        return false;
    }
    const ConfigBytes &config = device.configuration();
    bool ok = writeWhole(folder % QStringLiteral("/config.bin"),
                         QByteArray(reinterpret_cast<const char *>(config.data()), kConfigSize), error);
    if (ok && !device.firmware().isEmpty())
        ok = writeWhole(folder % QStringLiteral("/firmware.bin"), device.firmware(), error);
    if (ok)
        ok = writeWhole(folder % QStringLiteral("/state.json"),
                        QJsonDocument(stateJson(device)).toJson(QJsonDocument::Indented), error);
    return ok;
}

} // namespace quvsim
