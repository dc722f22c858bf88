#include "quvctl/SiteCheck.h"

#include "quvctl/Failure.h"
#include "quvctl/Files.h"
#include "terrava/site/BackupFolder.h"
#include "terrava/site/BackupManifest.h"
#include "terrava/site/BackupRuns.h"
#include "terrava/core/AddressCodecs.h"
#include "terrava/core/EtsAssignment.h"
#include "terrava/core/ImageCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <functional>
#include <map>

namespace quvctl {

namespace {

using terrava::GroupKind;

bool isStatus(GroupKind kind)
{
    return kind == GroupKind::Bit || kind == GroupKind::Byte;
}

// One object on an address: the unit (index into the site) and the field's slot.
struct Use {
    size_t unit;
    int slot;
};

QString object(const std::vector<SiteUnit> &units, const Use &u)
{
    return QStringLiteral("%1 %2").arg(units[u.unit].name, terrava::groupFieldName(u.slot));
}

QString ipText(const terrava::IpOctets &ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

// Units that share a value of one of their fields.
void sameValue(const std::vector<SiteUnit> &units, const QString &field, const std::function<QString(const SiteUnit &)> &value,
               QStringList &findings)
{
    std::map<QString, QStringList> byValue;
    for (const SiteUnit &u : units)
        if (const QString v = value(u); !v.isNull())
            byValue[v].append(u.name);
    for (const auto &[v, names] : byValue)
        if (names.size() > 1)
            findings.append(QStringLiteral("%1 %2 bei %3 Geräten: %4").arg(field, v).arg(names.size()).arg(names.join(QStringLiteral(", "))));
}

} // namespace

QStringList checkSite(const std::vector<SiteUnit> &units, const terrava::EtsExport *ets)
{
    QStringList findings;
    std::map<int, std::vector<Use>> byAddress; // the 15-bit address -> its objects, unit by unit
    for (size_t u = 0; u < units.size(); ++u)
        for (int slot = 0; slot < terrava::ConfigImage::kGroupSlots; ++slot)
            if (const int a = units[u].image.groupAddress(slot) & 0x7fff; a != 0)
                byAddress[a].push_back({u, slot});
    for (const auto &[value, uses] : byAddress) {
        const QString address = terrava::etsAddress(terrava::GroupAddress(value)).text();
        QStringList senders, sizes, statusOf;
        QSet<QString> sizeSet;
        for (const Use &use : uses) {
            const GroupKind kind = terrava::groupKindOfSlot(use.slot);
            const QString size = terrava::etsFieldType(kind).size;
            sizeSet.insert(size);
            sizes.append(QStringLiteral("%1 (%2)").arg(object(units, use), size));
            if (isStatus(kind))
                senders.append(object(units, use));
        }
        if (senders.size() > 1)
            findings.append(QStringLiteral("Statusadresse %1 wird von %2 Objekten gesendet: %3")
                                .arg(address)
                                .arg(senders.size())
                                .arg(senders.join(QStringLiteral(", "))));
        if (sizeSet.size() > 1)
            findings.append(QStringLiteral("Gruppenadresse %1 auf Objekten verschiedener Größe: %2")
                                .arg(address, sizes.join(QStringLiteral(", "))));
        for (size_t u = 0; u < units.size(); ++u) {
            QStringList status, command;
            for (const Use &use : uses)
                if (use.unit == u)
                    (isStatus(terrava::groupKindOfSlot(use.slot)) ? status : command).append(terrava::groupFieldName(use.slot));
            if (!status.isEmpty() && !command.isEmpty())
                findings.append(QStringLiteral("%1: Statusadresse %2 (%3) ist auch Befehlsadresse (%4)")
                                    .arg(units[u].name, address, status.join(QStringLiteral(", ")),
                                         command.join(QStringLiteral(", "))));
        }
        if (!ets)
            continue;
        for (const Use &use : uses)
            if (const terrava::EtsFieldStatus status = terrava::etsFieldStatus(*ets, use.slot, terrava::GroupAddress(value));
                status.marked())
                findings.append(QStringLiteral("%1: %2").arg(object(units, use), status.text));
    }
    sameValue(units, QStringLiteral("IP-Adresse"), [](const SiteUnit &u) -> QString {
        return (u.image.dhcp() & 1) ? QString() : ipText(u.image.ipAddress());
    }, findings);
    sameValue(units, QStringLiteral("KNX-Adresse"), [](const SiteUnit &u) -> QString {
        const terrava::IndividualAddress a = u.image.individualAddress();
        return QStringLiteral("%1.%2.%3").arg(a >> 12).arg((a >> 8) & 0x0f).arg(a & 0xff);
    }, findings);
    sameValue(units, QStringLiteral("Gerätename"), [](const SiteUnit &u) -> QString {
        return QLatin1Char('"') + terrava::deviceNameFromBytes(u.image.nameBytes()) + QLatin1Char('"');
    }, findings);
    return findings;
}

std::vector<SiteUnit> readSiteUnits(const QStringList &paths)
{
    // A configuration read from a backup folder's file: a short file is none.
    const auto image = [](const QString &name, const QByteArray &bytes) {
        if (bytes.size() < terrava::ConfigImage::kSize)
            throw Failure(ExitFile, QStringLiteral("%1: keine Konfigurationsdatei: %2 Bytes, eine Konfiguration hat %3")
                                        .arg(name)
                                        .arg(bytes.size())
                                        .arg(terrava::ConfigImage::kSize));
        return terrava::ConfigImage::fromBytes(bytes);
    };
    std::vector<SiteUnit> units;
    for (const QString &argument : paths) {
        // A folder of dated runs stands for its latest one, FOLDER@RUN for one run.
        const QString path = site::resolveBackupFolder(argument);
        const QFileInfo info(path);
        if (!info.isDir()) {
            units.push_back({info.fileName(), readConfigFile(path)});
            continue;
        }
        // The backup folder's rules: regular files directly in it, sizes and SHA-256 as the
        // manifest names them.
        const site::BackupFolder folder(path);
        if (folder.hasManifest()) {
            for (const site::ManifestEntry &e : folder.readManifest())
                if (e.restorable())
                    units.push_back({QStringLiteral("%1 %2 %3").arg(e.address.toString(), e.text1, e.text2).simplified(),
                                     image(e.file, folder.readUnitFile(e))});
            continue;
        }
        const QStringList files = QDir(path).entryList({QStringLiteral("*.quv")}, QDir::Files | QDir::System, QDir::Name);
        if (files.isEmpty())
            throw Failure(ExitFile, QStringLiteral("%1: weder manifest.json noch .quv-Dateien im Verzeichnis").arg(path));
        for (const QString &f : files)
            units.push_back({f, image(f, folder.readFile(f, site::BackupFolder::kMaxUnitFileBytes))});
    }
    return units;
}

} // namespace quvctl
