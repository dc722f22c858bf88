#include "quvctl/BackupManifest.h"

#include "quvctl/Failure.h"
#include "quvctl/Files.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quvctl {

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
                      {QStringLiteral("result"), e.ok ? QStringLiteral("ok") : QStringLiteral("failed")}};
        if (!e.hardwareAddress.isEmpty())
            o.insert(QStringLiteral("hardwareAddress"), e.hardwareAddress);
        if (!e.sender.isNull())
            o.insert(QStringLiteral("sender"), e.sender.toString());
        if (!e.adapter.isEmpty())
            o.insert(QStringLiteral("adapter"), e.adapter);
        if (e.ok) {
            o.insert(QStringLiteral("file"), e.file);
            o.insert(QStringLiteral("size"), e.size);
            o.insert(QStringLiteral("sha256"), e.sha256);
            o.insert(QStringLiteral("time"), e.time.toString(Qt::ISODateWithMs));
        } else {
            o.insert(QStringLiteral("error"), e.error);
        }
        list.append(o);
    }
    const QJsonObject manifest{
        {QStringLiteral("format"), kFormat}, {QStringLiteral("version"), 1}, {QStringLiteral("devices"), list}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

std::vector<ManifestEntry> readManifest(const QString &fileName)
{
    const QByteArray bytes = readWholeFile(fileName);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const auto refuse = [&](const QString &why) {
        return Failure(ExitFile, QStringLiteral("%1: %2").arg(fileName, why));
    };
    if (doc.isNull())
        throw refuse(QStringLiteral("kein JSON (%1)").arg(error.errorString()));
    if (doc.object().value(QStringLiteral("format")).toString() != kFormat)
        throw refuse(QStringLiteral("kein Manifest einer Sicherung"));
    std::vector<ManifestEntry> entries;
    for (const QJsonValue &v : doc.object().value(QStringLiteral("devices")).toArray()) {
        const QJsonObject o = v.toObject();
        ManifestEntry e;
        e.address = QHostAddress(o.value(QStringLiteral("address")).toString());
        if (e.address.protocol() != QAbstractSocket::IPv4Protocol)
            throw refuse(QStringLiteral("Eintrag ohne gültige Adresse"));
        e.text1 = o.value(QStringLiteral("text1")).toString();
        e.text2 = o.value(QStringLiteral("text2")).toString();
        e.hardwareAddress = devicelink::normalHardwareAddress(o.value(QStringLiteral("hardwareAddress")).toString());
        e.sender = QHostAddress(o.value(QStringLiteral("sender")).toString());
        e.adapter = o.value(QStringLiteral("adapter")).toString();
        e.ok = o.value(QStringLiteral("result")).toString() == QStringLiteral("ok");
        e.file = o.value(QStringLiteral("file")).toString();
        e.size = o.value(QStringLiteral("size")).toInteger(-1);
        e.sha256 = o.value(QStringLiteral("sha256")).toString();
        e.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        e.error = o.value(QStringLiteral("error")).toString();
        entries.push_back(e);
    }
    return entries;
}

} // namespace quvctl
