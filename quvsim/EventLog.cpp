#include "quvsim/EventLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace quvsim {

bool EventLog::open(const QString &path, QString *error)
{
    if (path.isEmpty())
        return true;
    bool ok = false;
    if (path == QLatin1String("-")) {
        ok = m_file.open(stdout, QIODevice::WriteOnly);
    } else {
        m_file.setFileName(path);
        ok = m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    if (!ok && error)
        *error = path % QStringLiteral(": ") % m_file.errorString();
    return ok;
}

QByteArray EventLog::line(const Entry &e)
{
    QJsonObject o{
        {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("device"), e.device.toString()},
        {QStringLiteral("port"), int(e.port)},
        {QStringLiteral("direction"), QLatin1String(e.direction)},
        {QStringLiteral("peer"), QString(e.peer.toString() % QLatin1Char(':') % QString::number(e.peerPort))},
        // Latin-1 keeps every byte as one character; JSON escapes the control bytes.
        {QStringLiteral("keyword"), QString::fromLatin1(e.keyword)},
        {QStringLiteral("length"), qint64(e.length)},
        {QStringLiteral("outcome"), e.outcome},
    };
    if (!e.detail.isEmpty())
        o.insert(QStringLiteral("detail"), e.detail);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

void EventLog::write(const Entry &entry)
{
    if (!m_file.isOpen())
        return;
    m_file.write(line(entry));
    m_file.flush();
}

} // namespace quvsim
