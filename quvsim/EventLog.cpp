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

namespace {

// A text that JSON carries as it is: printable ASCII without quote or backslash.
bool plain(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return false;
    return true;
}

bool plain(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E || c == '"' || c == '\\')
            return false;
    return true;
}

} // namespace

QByteArray EventLog::line(const Entry &e)
{
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString device = e.device.toString();
    const QString peer = e.peer.toString();
    // Written directly when every text is plain, as a datagram's line nearly always is (a
    // busy run logs thousands a second); the members in the order QJsonDocument gives them.
    if (plain(e.detail) && plain(e.outcome) && plain(QByteArrayView(e.keyword)) && plain(device) && plain(peer)) {
        QByteArray out;
        out.reserve(256);
        out += '{';
        if (!e.detail.isEmpty())
            out += "\"detail\":\"" + e.detail.toLatin1() + "\",";
        out += "\"device\":\"" + device.toLatin1() + "\",\"direction\":\"" + e.direction + "\",\"keyword\":\""
               + e.keyword + "\",\"length\":" + QByteArray::number(qint64(e.length)) + ",\"outcome\":\""
               + e.outcome.toLatin1() + "\",\"peer\":\"" + peer.toLatin1() + ':' + QByteArray::number(e.peerPort)
               + "\",\"port\":" + QByteArray::number(e.port) + ",\"time\":\"" + time.toLatin1() + "\"}\n";
        return out;
    }
    QJsonObject o{
        {QStringLiteral("time"), time},
        {QStringLiteral("device"), device},
        {QStringLiteral("port"), int(e.port)},
        {QStringLiteral("direction"), QLatin1String(e.direction)},
        {QStringLiteral("peer"), QString(peer % QLatin1Char(':') % QString::number(e.peerPort))},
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
