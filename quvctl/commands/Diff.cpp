// quvctl diff: two configurations, each a file or a device, compared field by field as
// the window shows them.
#include "quvctl/BackupFolder.h"
#include "quvctl/BackupManifest.h"
#include "quvctl/ConfigDiff.h"
#include "quvctl/Files.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/jobs/DownloadJob.h"
#include "quvctl/jobs/JobBatch.h"
#include "terrava/core/ConfigExchange.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <optional>

namespace quvctl {

namespace {

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl diff A B [--timeout MS]\n"
        "       quvctl diff VERZEICHNIS1 VERZEICHNIS2\n"
        "\n"
        "Vergleicht zwei Konfigurationen. A und B sind je eine Konfigurationsdatei oder die Adresse\n"
        "eines Geräts, dessen Konfiguration wie mit \"quvctl get\" geladen wird; ein Argument nur\n"
        "aus Ziffern und Punkten ist eine Adresse (eine Datei dieses Namens als ./NAME angeben).\n"
        "Je Feld, das das Konfigurationsfenster nach dem Öffnen anders zeigt, steht eine Zeile mit\n"
        "seiner Beschriftung, in der Reihenfolge der Felder, z. B.\n"
        "  Channel 2 / Schalten 3: 01.2.003 → __._.___\n"
        "Kontrollkästchen stehen als [x] oder [ ]. Weichen Bytes ab, die kein Feld zeigt oder das\n"
        "Fenster nicht behält (die Multicast-Adresse), nennt sie eine weitere Zeile mit Offset.\n"
        "Wie bei diff: Rückgabewert 0, wenn beide gleich sind, 1, wenn sie sich unterscheiden.\n"
        "\n"
        "Zwei Verzeichnisse von \"quvctl backup\" werden Gerät für Gerät verglichen, zugeordnet nach\n"
        "Adresse und beiden Texten der Suchantwort im Manifest: je Gerät eine Zeile \"gleich\",\n"
        "\"geändert\" (darunter die Feldzeilen) oder \"nur in VERZEICHNIS\". Jede Datei wird geprüft\n"
        "wie bei \"quvctl restore\" (Name, Größe und SHA-256 aus dem Manifest); ein Gerät, dessen\n"
        "Datei die Prüfung nicht besteht, wird mit dem Grund genannt und nicht verglichen.\n"
        "Rückgabewert 0, wenn alle gleich sind, 1, wenn sie sich unterscheiden, 3, wenn eine Datei\n"
        "die Prüfung nicht besteht.\n"
        "\n"
        "  --timeout MS           Wartezeit ohne Datagramm je Gerät (Vorgabe 2000)\n"
        "\n")
        + addressHelp() + QLatin1Char('\n') + testOptionsHelp() + QLatin1Char('\n') + exitCodesHelp();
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

// Two backup folders, unit by unit: each unit saved in both is compared, each saved in
// one only is named. The files are read by restore's rules: the manifest's names, sizes
// and SHA-256; a unit whose file fails them is named and not compared.
int diffBackups(const CommandContext &context, const QStringList &dirs)
{
    const std::array<BackupFolder, 2> folders{BackupFolder(dirs[0]), BackupFolder(dirs[1])};
    std::array<std::vector<ManifestEntry>, 2> saved;
    for (int i = 0; i < 2; ++i)
        for (const ManifestEntry &e : folders[i].readManifest())
            if (e.restorable())
                saved[i].push_back(e);
    bool equal = true;
    bool unreadable = false;
    QTextStream &out = context.console.out;
    const auto image = [&](int side, const ManifestEntry &e) -> std::optional<terrava::ConfigImage> {
        QByteArray bytes;
        try {
            bytes = folders[side].readUnitFile(e);
        } catch (const Failure &f) {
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
    for (const ManifestEntry &a : saved[0]) {
        const auto b = std::find_if(saved[1].begin(), saved[1].end(), [&](const ManifestEntry &e) { return sameUnit(a, e); });
        if (b == saved[1].end()) {
            out << QStringLiteral("%1: nur in %2\n").arg(unitName(a), dirs[0]);
            equal = false;
            continue;
        }
        const std::optional<terrava::ConfigImage> before = image(0, a);
        const std::optional<terrava::ConfigImage> after = image(1, *b);
        if (!before || !after)
            continue;
        const QStringList lines = configurationDifferences(*before, *after);
        if (lines.isEmpty()) {
            out << QStringLiteral("%1: gleich\n").arg(unitName(a));
            continue;
        }
        equal = false;
        out << QStringLiteral("%1: geändert\n").arg(unitName(a));
        for (const QString &line : lines)
            out << QStringLiteral("  ") << line << QLatin1Char('\n');
    }
    for (const ManifestEntry &b : saved[1]) {
        if (std::none_of(saved[0].begin(), saved[0].end(), [&](const ManifestEntry &e) { return sameUnit(b, e); })) {
            out << QStringLiteral("%1: nur in %2\n").arg(unitName(b), dirs[1]);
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
    requirePositionals(args, 2, 2, QStringLiteral("quvctl diff A B"));
    const QStringList sides = args.positionals();
    if (QFileInfo(sides[0]).isDir() && QFileInfo(sides[1]).isDir())
        return diffBackups(context, sides);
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
        JobBatch batch(options, 1);
        batch.open();
        // One device after the other: the first that fails ends the command.
        for (int i = 0; i < 2; ++i) {
            if (!devices[i])
                continue;
            DownloadJob download(*devices[i]);
            batch.run({&download});
            const DeviceJob::Result &result = download.result();
            if (!result.ok)
                throw forDevice(*devices[i], Failure(result.code, result.text));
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
    return {QStringLiteral("diff"), help(), linkOptionList(), diff};
}

} // namespace quvctl
