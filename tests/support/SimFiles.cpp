#include "tests/support/SimFiles.h"

#include <QFile>
#include <QJsonDocument>

namespace quvtest {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString simStateFile(const QString &device, const char *name)
{
    return qEnvironmentVariable("QUVSIM_STATE_DIR") + QLatin1Char('/') + device + QLatin1Char('/')
        + QLatin1String(name);
}

QJsonObject simDeviceState(const QString &device)
{
    return QJsonDocument::fromJson(readFile(simStateFile(device, "state.json"))).object();
}

QList<QJsonObject> simLog()
{
    QList<QJsonObject> entries;
    for (const QByteArray &line : readFile(qEnvironmentVariable("QUVSIM_LOG")).split('\n')) {
        if (!line.trimmed().isEmpty())
            entries.append(QJsonDocument::fromJson(line).object());
    }
    return entries;
}

} // namespace quvtest
