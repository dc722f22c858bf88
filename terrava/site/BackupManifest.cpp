#include "terrava/site/BackupManifest.h"

#include "common/DottedQuad.h"
#include "terrava/site/FolderError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace site {

namespace {

const QString kFormat = QStringLiteral("Quv4-Sicherung");

} // namespace

QString backupFileName(const QHostAddress &address)
{
    return address.toString() + QStringLiteral(".quv");
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray manifestJson(const std::vector<ManifestEntry> &entries)
{
    QJsonArray list;
    for (const ManifestEntry &e : entries) {
        QJsonObject o{{QStringLiteral("address"), e.address.toString()},
                      {QStringLiteral("text1"), e.text1},
                      {QStringLiteral("text2"), e.text2},
                      {QStringLiteral("result"), e.ok ? QStringLiteral("ok")
                                                 : e.pending ? QStringLiteral("pending")
                                                             : QStringLiteral("failed")}};
        if (!e.hardwareAddress.isEmpty())
            o.insert(QStringLiteral("hardwareAddress"), e.hardwareAddress);
        if (!e.sender.isNull())
            o.insert(QStringLiteral("sender"), e.sender.toString());
        if (!e.adapter.isEmpty())
            o.insert(QStringLiteral("adapter"), e.adapter);
        if (e.restorable())
            o.insert(QStringLiteral("file"), e.file);
        if (e.ok) {
            o.insert(QStringLiteral("size"), e.size);
            o.insert(QStringLiteral("sha256"), e.sha256);
            o.insert(QStringLiteral("time"), e.time.toString(Qt::ISODateWithMs));
        } else if (!e.error.isEmpty()) {
            o.insert(QStringLiteral("error"), e.error);
        }
        if (e.pending)
            o.insert(QStringLiteral("pending"), QJsonObject{{QStringLiteral("size"), e.pending->size},
                                                            {QStringLiteral("sha256"), e.pending->sha256},
                                                            {QStringLiteral("time"), e.pending->time.toString(Qt::ISODateWithMs)}});
        if (!e.missed.isEmpty()) {
            o.insert(QStringLiteral("missed"), e.missed);
            o.insert(QStringLiteral("missedTime"), e.missedTime.toString(Qt::ISODateWithMs));
        }
        list.append(o);
    }
    const QJsonObject manifest{
        {QStringLiteral("format"), kFormat}, {QStringLiteral("version"), 1}, {QStringLiteral("devices"), list}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

std::vector<ManifestEntry> parseManifest(const QByteArray &bytes, const QString &fileName)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const auto refuse = [&](const QString &why) {
        return FolderError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), why));
    };
    if (doc.isNull())
        throw refuse(QStringLiteral("kein JSON (%1)").arg(error.errorString()));
    if (doc.object().value(QStringLiteral("format")).toString() != kFormat)
        throw refuse(QStringLiteral("kein Manifest einer Sicherung"));
    // A version: a size, a SHA-256 in hexadecimal and a time, each as backup writes it.
    const auto version = [&](const QJsonObject &o, const QString &what) {
        ManifestEntry::Version v;
        v.size = o.value(QStringLiteral("size")).toInteger(-1);
        v.sha256 = o.value(QStringLiteral("sha256")).toString();
        v.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        if (v.size < 0 || !hex.match(v.sha256).hasMatch())
            throw refuse(QStringLiteral("Eintrag %1 ohne gültige Größe und SHA-256").arg(what));
        return v;
    };
    std::vector<ManifestEntry> entries;
    for (const QJsonValue &v : doc.object().value(QStringLiteral("devices")).toArray()) {
        const QJsonObject o = v.toObject();
        ManifestEntry e;
        const QString address = o.value(QStringLiteral("address")).toString();
        const std::optional<QHostAddress> parsed = quv::parseDottedQuad(address);
        if (!parsed)
            throw refuse(QStringLiteral("Eintrag ohne gültige Adresse ('%1')").arg(address));
        e.address = *parsed;
        e.text1 = o.value(QStringLiteral("text1")).toString();
        e.text2 = o.value(QStringLiteral("text2")).toString();
        e.hardwareAddress = devicelink::normalHardwareAddress(o.value(QStringLiteral("hardwareAddress")).toString());
        // Only a dotted quad names the sender; anything else leaves it unknown.
        e.sender = quv::parseDottedQuad(o.value(QStringLiteral("sender")).toString()).value_or(QHostAddress());
        e.adapter = o.value(QStringLiteral("adapter")).toString();
        e.ok = o.value(QStringLiteral("result")).toString() == QStringLiteral("ok");
        e.file = o.value(QStringLiteral("file")).toString();
        if (e.ok) {
            const ManifestEntry::Version saved = version(o, address);
            e.size = saved.size;
            e.sha256 = saved.sha256;
            e.time = saved.time;
        }
        if (o.contains(QStringLiteral("pending")))
            e.pending = version(o.value(QStringLiteral("pending")).toObject(), address);
        e.error = o.value(QStringLiteral("error")).toString();
        e.missed = o.value(QStringLiteral("missed")).toString();
        e.missedTime = QDateTime::fromString(o.value(QStringLiteral("missedTime")).toString(), Qt::ISODateWithMs);
        entries.push_back(e);
    }
    return entries;
}

} // namespace site
