// quvctl diff: two configurations, each a file or a device, compared field by field as
// the window shows them.
#include "quvctl/Interrupt.h"
#include "terrava/site/BackupFolder.h"
#include "terrava/site/FolderError.h"
#include "terrava/site/BackupManifest.h"
#include "terrava/site/BackupRuns.h"
#include "quvctl/ConfigDiff.h"
#include "quvctl/Files.h"
#include "quvctl/NamedUnits.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/core/DownloadJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"
#include "terrava/core/ConfigExchange.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <optional>

namespace quvctl {

using site::ManifestEntry;
using site::BackupFolder;
using site::resolveBackupFolder;

using terrava::DownloadJob;

namespace {

QString details()
{
    return QStringLiteral(
        "A und B sind je eine Konfigurationsdatei oder die Adresse eines Geräts, dessen\n"
        "Konfiguration wie mit \"quvctl get\" geladen wird; ein Argument nur aus Ziffern und Punkten\n"
        "ist eine Adresse (eine Datei dieses Namens als ./NAME angeben). Je Feld, das das\n"
        "Konfigurationsfenster nach dem Öffnen anders zeigt, steht eine Zeile mit seiner\n"
        "Beschriftung, in der Reihenfolge der Felder, z. B.\n"
        "  Channel 2 / Schalten 3: 01.2.003 → __._.___\n"
        "Kontrollkästchen stehen als [x] oder [ ]. Weichen Bytes ab, die kein Feld zeigt oder das\n"
        "Fenster nicht behält (die Multicast-Adresse), nennt sie eine weitere Zeile mit Offset.\n"
        "Wie bei diff: Rückgabewert 0, wenn beide gleich sind, 1, wenn sie sich unterscheiden.\n"
        "\n"
        "Zwei Verzeichnisse von \"quvctl backup\" werden Gerät für Gerät verglichen, zugeordnet wie\n"
        "bei \"quvctl restore\": nach der Hardware-Adresse, wo beide Manifeste sie kennen, sonst nach\n"
        "Adresse und Name. Je Gerät eine Zeile \"gleich\", \"geändert\" (darunter die Feldzeilen)\n"
        "oder \"nur in VERZEICHNIS\"; ein neuer Name oder eine neue Firmware steht dahinter, z. B.\n"
        "  192.168.1.250 'Saal': gleich; Firmware V1.00 → V2.00\n"
        "Jede Datei wird geprüft wie bei \"quvctl restore\" (Name, Größe und SHA-256 aus dem\n"
        "Manifest); ein Gerät, dessen Datei die Prüfung nicht besteht, wird mit dem Grund genannt\n"
        "und nicht verglichen. Rückgabewert 0, wenn alle Konfigurationen gleich sind, 1, wenn sie\n"
        "sich unterscheiden, 3, wenn eine Datei die Prüfung nicht besteht.\n"
        "Ein Verzeichnis mit datierten Sicherungen (\"backup --history\") steht für seine letzte,\n"
        "VERZEICHNIS@2027-01-04_101500 für eine bestimmte.\n"
        "\n")
        + namedUnitsHelp() + QLatin1Char('\n') + addressHelp();
}

// A side of diff names a device when it has only digits and dots; anything else is a file.
bool namesDevice(const QString &side)
{
    return !side.isEmpty()
           && std::all_of(side.begin(), side.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
}

// A unit's line in the comparison of two backups: "192.168.1.250 'Saal A'".
QString unitName(const ManifestEntry &e)
{
    return QStringLiteral("%1 '%2'").arg(e.address.toString(), e.text1);
}

// The unit of the other backup that the identity rules take for this one, among those not
// yet paired: first one with the same hardware address, then one that the rules without it
// (address and name) take for it; none when no unit fits.
std::optional<size_t> partnerOf(const ManifestEntry &unit, const std::vector<ManifestEntry> &others,
                                const std::vector<bool> &paired)
{
    std::optional<size_t> byName;
    for (size_t i = 0; i < others.size(); ++i) {
        if (paired[i])
            continue;
        const devicelink::IdentityCheck check = devicelink::checkIdentity(unit, others[i]);
        if (!check.same())
            continue;
        if (check.byHardware)
            return i;
        if (!byName)
            byName = i;
    }
    return byName;
}

// Two backup folders, unit by unit, paired by the identity rules: each unit saved in both
// is compared (with its rename and firmware change), each saved in one only is named. The
// files are read by restore's rules: the manifest's names, sizes and SHA-256; a unit whose
// file fails them is named and not compared.
int diffBackups(const CommandContext &context, const QStringList &dirs)
{
    const std::array<BackupFolder, 2> folders{BackupFolder(dirs[0]), BackupFolder(dirs[1])};
    std::array<std::vector<ManifestEntry>, 2> saved;
    for (int i = 0; i < 2; ++i)
        for (const ManifestEntry &e : folders[i].readManifest())
            if (e.restorable())
                saved[i].push_back(e);
    // The pairs by hardware address first: a unit known by its hardware is never taken by
    // another one's name.
    std::vector<std::optional<size_t>> partner(saved[0].size());
    std::vector<bool> paired(saved[1].size(), false);
    for (const bool hardwareOnly : {true, false}) {
        for (size_t i = 0; i < saved[0].size(); ++i) {
            if (partner[i])
                continue;
            const std::optional<size_t> j = partnerOf(saved[0][i], saved[1], paired);
            if (!j || (hardwareOnly && !devicelink::checkIdentity(saved[0][i], saved[1][*j]).byHardware))
                continue;
            partner[i] = j;
            paired[*j] = true;
        }
    }
    bool equal = true;
    bool unreadable = false;
    QTextStream &out = context.console.out;
    const auto image = [&](int side, const ManifestEntry &e) -> std::optional<terrava::ConfigImage> {
        QByteArray bytes;
        try {
            bytes = folders[side].readUnitFile(e);
        } catch (const site::FolderError &f) {
            out << QStringLiteral("%1: %2; nicht verglichen\n").arg(unitName(e), f.text());
            unreadable = true;
            return std::nullopt;
        }
        if (bytes.size() < terrava::ConfigImage::kSize) {
            out << QStringLiteral("%1: %2: keine Konfigurationsdatei: %3 Bytes, eine Konfiguration hat %4; nicht verglichen\n")
                       .arg(unitName(e), e.file)
                       .arg(bytes.size())
                       .arg(terrava::ConfigImage::kSize);
            unreadable = true;
            return std::nullopt;
        }
        return terrava::ConfigImage::fromBytes(bytes);
    };
    for (size_t i = 0; i < saved[0].size(); ++i) {
        const ManifestEntry &a = saved[0][i];
        if (!partner[i]) {
            out << QStringLiteral("%1: nur in %2\n").arg(unitName(a), dirs[0]);
            equal = false;
            continue;
        }
        const ManifestEntry &b = saved[1][*partner[i]];
        QString notes;
        for (const QString &n : devicelink::checkIdentity(a, b).notes)
            notes += QStringLiteral("; ") + n;
        const std::optional<terrava::ConfigImage> before = image(0, a);
        const std::optional<terrava::ConfigImage> after = image(1, b);
        if (!before || !after)
            continue;
        const QStringList lines = configurationDifferences(*before, *after);
        if (lines.isEmpty()) {
            out << QStringLiteral("%1: gleich%2\n").arg(unitName(a), notes);
            continue;
        }
        equal = false;
        out << QStringLiteral("%1: geändert%2\n").arg(unitName(a), notes);
        for (const QString &line : lines)
            out << QStringLiteral("  ") << line << QLatin1Char('\n');
    }
    for (size_t j = 0; j < saved[1].size(); ++j) {
        if (!paired[j]) {
            out << QStringLiteral("%1: nur in %2\n").arg(unitName(saved[1][j]), dirs[1]);
            equal = false;
        }
    }
    if (unreadable)
        return ExitFile;
    return equal ? ExitOk : ExitDiffer;
}

int diff(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 2, 2);
    QStringList sides = args.positionals();
    const QStringList folders{resolveBackupFolder(sides[0]), resolveBackupFolder(sides[1])};
    if (QFileInfo(folders[0]).isDir() && QFileInfo(folders[1]).isDir())
        return diffBackups(context, folders);
    const LinkOptions options = linkOptions(args, devicelink::kConfigGateMs);
    // Addresses are checked and files read before anything is sent.
    std::array<std::optional<DeviceAddress>, 2> devices;
    for (int i = 0; i < 2; ++i)
        if (namesDevice(sides[i]))
            devices[i] = parseDeviceAddress(sides[i]);
    std::array<terrava::ConfigImage, 2> images;
    for (int i = 0; i < 2; ++i)
        if (!devices[i])
            images[i] = readConfigFile(sides[i]);

    if (devices[0] || devices[1]) {
        std::vector<DeviceAddress> named;
        for (const std::optional<DeviceAddress> &device : devices)
            if (device)
                named.push_back(*device);
        const NamedUnits units = NamedUnits::find(context, options, devicelink::Discovery::For::Configuration, named);
        if (!args.has(QStringLiteral("force")))
            units.refuseDoubled(named);
        JobBatch batch(options, 1);
        openBatch(batch);
        // One device after the other: the first that fails ends the command.
        for (int i = 0; i < 2; ++i) {
            if (!devices[i])
                continue;
            DownloadJob download(*devices[i]);
            download.setSilenceNote(units.silenceNote(devices[i]->address));
            runInterruptible(batch, {&download});
            const DeviceJob::Result &result = download.result();
            if (!result.ok())
                throw forDevice(*devices[i], jobFailure(result));
            if (download.replyLength() < terrava::ConfigExchange::kFullReplyLength)
                note(context.console, QStringLiteral("%1: die Antwort hatte nur %2 Bytes; die fehlenden Bytes der "
                                                     "Konfiguration sind 0")
                                          .arg(devices[i]->text)
                                          .arg(download.replyLength()));
            images[i] = download.image();
        }
    }
    const QStringList lines = configurationDifferences(images[0], images[1]);
    for (const QString &line : lines)
        context.console.out << line << QLatin1Char('\n');
    return lines.isEmpty() ? ExitOk : ExitDiffer;
}

} // namespace

Command diffCommand()
{
    return {QStringLiteral("diff"),
            {QStringLiteral("A B"), QStringLiteral("VERZEICHNIS1 VERZEICHNIS2")},
            QStringLiteral("Vergleicht zwei Konfigurationen (Dateien oder Geräte) oder zwei Sicherungen und nennt "
                           "jedes Feld, das das Konfigurationsfenster anders zeigt."),
            QStringLiteral("quvctl diff saal.quv 192.168.1.250"),
            QList<OptionRow>{timeoutRow(QStringLiteral("Wartezeit ohne Datagramm je Gerät, auch für die Suche"),
                                        devicelink::kConfigGateMs),
                             forceRow()}
                + searchRows() + testPortRows(devicelink::kDevicePort),
            details(),
            ReachesFiles | ReachesDevices,
            QStringLiteral("die Konfigurationen unterscheiden sich"),
            diff};
}

} // namespace quvctl
