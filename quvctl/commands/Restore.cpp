// quvctl restore: the configurations of a backup folder back to their units, each unit
// checked against the backup's manifest before anything is sent to it.
#include "common/DottedQuad.h"
#include "devicelink/SearchNotes.h"
#include "site/BackupFolder.h"
#include "site/FolderError.h"
#include "site/BackupManifest.h"
#include "site/BackupRuns.h"
#include "quvctl/ConfigDiff.h"
#include "site/AnswerCheck.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/core/DownloadJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"
#include "terrava/core/UploadJob.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/ImageCodec.h"

#include <QDir>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace quvctl {

using site::ManifestEntry;
using site::kManifestName;
using site::BackupFolder;
using site::savedAtText;
using site::resolveBackupFolder;
using site::AnswerCheck;
using site::FolderError;

using terrava::DownloadJob;
using terrava::UploadJob;

namespace {

QString details()
{
    return QStringLiteral(
        "Gesendet wird nach den Regeln von \"quvctl put\": die Konfiguration, wie das Fenster sie aus\n"
        "der Datei schreibt. Grundlage ist VERZEICHNIS/manifest.json: wiederhergestellt werden nur\n"
        "Einträge mit Ergebnis \"ok\", deren Datei Größe und SHA-256 des Manifests hat; jede andere\n"
        "Datei *.quv wird mit ihrem Namen als übergangen gemeldet. Gelesen werden nur gewöhnliche\n"
        "Dateien im Verzeichnis selbst; ein Eintrag, der einen Pfad, einen symbolischen Verweis,\n"
        "eine Pipe oder ein Gerät nennt, eine Datei anderer Größe als im Manifest oder eine Adresse,\n"
        "die nicht aus vier Gruppen besteht, wird mit Namen abgewiesen. Ein Eintrag mit dem Vermerk\n"
        "\"diesmal nicht erreicht\" ist der Stand einer früheren Sicherung und wird hergestellt.\n"
        "Ein Verzeichnis mit datierten Sicherungen (\"backup --history\") steht für seine letzte,\n"
        "VERZEICHNIS@2027-01-04_101500 für eine bestimmte. Ohne manifest.json und ohne\n"
        "--without-manifest: Rückgabewert 2, nichts gesendet.\n"
        "\n"
        "Vor dem Senden wird gesucht wie mit \"quvctl search\" und das Gerät, das unter jeder\n"
        "Adresse antwortet, mit dem Eintrag verglichen:\n"
        "  - gleiche Hardware-Adresse wie in der Sicherung: dasselbe Gerät, wie auch immer es\n"
        "    jetzt heißt; ein neuer Name und eine neue Firmware werden genannt und halten nichts\n"
        "    auf, z. B. \"192.168.1.250: umbenannt: 'Saal' → 'Bühne'\", \"192.168.1.250: Firmware\n"
        "    V1.00 → V2.00\";\n"
        "  - eine andere Hardware-Adresse: ein anderes Gerät (z. B. ein Austauschgerät), es erhält\n"
        "    nichts, bis --force ADRESSE es nennt;\n"
        "  - Hardware-Adresse auf einer Seite nicht bekannt (eine ältere Sicherung, ein Gerät hinter\n"
        "    einem Router): Adresse und Name (erster Text) entscheiden, eine neue Firmware wird\n"
        "    genannt.\n"
        "Ein Gerät, das fehlt, als anderes Gerät antwortet oder seine Adresse mit einem anderen\n"
        "teilt, erhält nichts, z. B.\n"
        "  192.168.1.250: anderes Gerät: Hardware-Adresse 02:00:00:00:01:02 ('Saal'), gesichert war\n"
        "  02:00:00:00:01:01 ('Saal'); nichts gesendet; mit --force 192.168.1.250 trotzdem senden\n"
        "und der Rückgabewert ist 1. Eine Datei, die sich nicht lesen lässt oder zu kurz ist, lässt\n"
        "nur ihr Gerät scheitern.\n"
        "\n")
        + outOfOrderHelp() + QLatin1Char('\n') + foreignUnitHelp();
}

// One unit to restore: its file and, with a manifest, what the backup saw of it.
struct Unit {
    DeviceAddress device;
    QString file;
    std::optional<ManifestEntry> entry;
    terrava::WindowValues fields;
    terrava::ConfigImage image; // as the window writes it after opening the file
    QString failure;            // the file cannot be used: the unit fails alone
};

QString plain(const QHostAddress &address)
{
    return address.toString();
}

// Reads a unit's file; with a manifest entry, checks it against the entry's size and hash.
void readUnitFile(Unit &unit, const BackupFolder &folder)
{
    QByteArray bytes;
    try {
        bytes = unit.entry ? folder.readUnitFile(*unit.entry) : folder.readFile(unit.file, BackupFolder::kMaxUnitFileBytes);
    } catch (const FolderError &f) {
        unit.failure = f.text();
        return;
    }
    if (bytes.size() < terrava::ConfigImage::kSize) {
        unit.failure = QStringLiteral("%1: keine Konfigurationsdatei: %2 Bytes, eine Konfiguration hat %3")
                           .arg(unit.file)
                           .arg(bytes.size())
                           .arg(terrava::ConfigImage::kSize);
        return;
    }
    const terrava::WindowImage opened = terrava::windowImage(terrava::ConfigImage::fromBytes(bytes));
    unit.fields = opened.fields;
    unit.image = opened.image;
}

// The units of a folder with a manifest: its restorable entries. Failed entries and files
// the manifest does not name are told and left.
std::vector<Unit> unitsFromManifest(const BackupFolder &folder, Console &console)
{
    std::vector<ManifestEntry> entries;
    try {
        entries = folder.readManifest();
    } catch (const FolderError &f) {
        throw Failure(ExitFile, f.text() + QStringLiteral("; nichts gesendet"));
    }
    const QDir dir(folder.path());
    std::vector<Unit> units;
    QStringList named;
    for (const ManifestEntry &e : entries) {
        if (!e.restorable()) {
            note(console, QStringLiteral("%1: bei der Sicherung gescheitert (%2); übergangen").arg(plain(e.address), e.error));
            continue;
        }
        if (!e.missed.isEmpty())
            note(console, QStringLiteral("%1: Stand vom %2 (letzte Sicherung am %3: %4)")
                              .arg(plain(e.address), savedAtText(e.time), savedAtText(e.missedTime), e.missed));
        Unit unit;
        unit.device = DeviceAddress::fromAddress(e.address);
        unit.file = e.file;
        unit.entry = e;
        units.push_back(unit);
        named << e.file;
    }
    for (const QString &file : dir.entryList({QStringLiteral("*.quv")}, QDir::Files, QDir::Name))
        if (!named.contains(file))
            note(console, QStringLiteral("%1 übergangen: nicht im Manifest").arg(file));
    return units;
}

// Without a manifest: every ADDRESS.quv, and no address named twice.
std::vector<Unit> unitsFromFileNames(const BackupFolder &folder, Console &console)
{
    std::vector<Unit> units;
    const QDir dir(folder.path());
    for (const QString &file : dir.entryList({QStringLiteral("*.quv")}, QDir::Files | QDir::System, QDir::Name)) {
        const QString base = file.chopped(4);
        if (!quv::parseDottedQuad(base)) {
            note(console, QStringLiteral("%1 übergangen: der Name ist keine Adresse").arg(file));
            continue;
        }
        Unit unit;
        unit.device = parseDeviceAddress(base);
        unit.file = file;
        const auto same = std::find_if(units.begin(), units.end(),
                                       [&](const Unit &u) { return u.device.address == unit.device.address; });
        if (same != units.end())
            throw Failure(ExitFile, QStringLiteral("%1 und %2 nennen dieselbe Adresse %3; nichts gesendet")
                                        .arg(same->file, file, plain(unit.device.address)));
        units.push_back(unit);
    }
    return units;
}

AnswerCheck checkAnswer(const Unit &unit, const std::vector<SearchAnswer> &answers, Console &console)
{
    const AnswerCheck check = site::checkAnswer(unit.device.address, unit.entry ? &*unit.entry : nullptr, answers);
    if (!check.warning.isEmpty()) {
        console.err << check.warning << '\n';
        console.err.flush();
    }
    return check;
}

int restore(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 1, 1, QStringLiteral("quvctl restore VERZEICHNIS [--dry-run] [--force ADRESSE]... [--verify]"));
    const QDir dir(resolveBackupFolder(args.positionals()[0]));
    if (!dir.exists())
        throw Failure(ExitFile, QStringLiteral("%1: kein Verzeichnis").arg(args.positionals()[0]));
    const LinkOptions options = linkOptions(args, devicelink::kConfigGateMs);
    const int parallel = parallelOption(args);
    const bool verify = args.has(QStringLiteral("verify"));
    const bool changeIp = args.has(QStringLiteral("change-ip"));
    const bool dryRun = args.has(QStringLiteral("dry-run"));
    std::vector<QHostAddress> forced;
    for (const QString &text : args.values(QStringLiteral("force")))
        forced.push_back(parseDeviceAddress(text).address);

    // Every file is read and checked before anything is sent.
    const BackupFolder folder(dir.path());
    std::vector<Unit> units;
    if (folder.hasManifest())
        units = unitsFromManifest(folder, console);
    else if (args.has(QStringLiteral("without-manifest")))
        units = unitsFromFileNames(folder, console);
    else
        throw Failure(ExitUsage, QStringLiteral("%1 fehlt: ohne Manifest lässt sich kein Gerät prüfen; mit "
                                                "--without-manifest gehen die Dateien nach ihren Namen; nichts gesendet")
                                     .arg(dir.filePath(QLatin1String(kManifestName))));
    if (units.empty())
        throw Failure(ExitFile, QStringLiteral("%1: nichts wiederherzustellen").arg(dir.path()));
    for (Unit &unit : units)
        readUnitFile(unit, folder);

    // The same search as "quvctl search": which unit answers at each address.
    std::vector<SearchAnswer> answers;
    try {
        foundDevices(context, options, devicelink::Discovery::For::Configuration, &answers);
    } catch (const Failure &f) {
        if (f.code() != ExitDevice)
            throw;
    }

    qsizetype failed = 0;
    const auto line = [&](const Unit &unit, const QString &text) {
        console.out << QStringLiteral("%1: %2\n").arg(plain(unit.device.address), text);
        console.out.flush();
    };
    std::vector<std::unique_ptr<DeviceJob>> jobs;
    std::vector<DeviceJob *> batchJobs;
    for (const Unit &unit : units) {
        if (!unit.failure.isEmpty()) {
            line(unit, unit.failure + QStringLiteral("; nichts gesendet"));
            ++failed;
            continue;
        }
        const AnswerCheck check = checkAnswer(unit, answers, console);
        for (const QString &change : check.notes)
            line(unit, change);
        // Refused: nothing is sent; a dry run still shows what the file would change on the
        // unit that answers, when it is only a question of who it is.
        bool refused = false;
        if (!check.refusal.isEmpty()) {
            if (std::find(forced.begin(), forced.end(), unit.device.address) == forced.end()) {
                QString text = check.refusal + QStringLiteral("; nichts gesendet");
                if (check.anotherUnit)
                    text += QStringLiteral("; mit --force %1 trotzdem senden").arg(plain(unit.device.address));
                line(unit, text);
                ++failed;
                if (!dryRun || !check.anotherUnit)
                    continue;
                refused = true;
            } else {
                note(console, QStringLiteral("%1: %2; mit --force trotzdem").arg(plain(unit.device.address), check.refusal));
            }
        }
        if (dryRun) {
            auto download = std::make_unique<DownloadJob>(unit.device);
            DownloadJob *job = download.get();
            job->setSilenceNote(silenceNoteFor(answers, unit.device.address));
            QObject::connect(job, &DeviceJob::finished, [&, job, refused] {
                // A refused unit is counted as failed already.
                if (!job->result().ok()) {
                    line(unit, job->result().text);
                    failed += refused ? 0 : 1;
                    return;
                }
                if (job->replyLength() < terrava::ConfigExchange::kFullReplyLength) {
                    line(unit, QStringLiteral("unvollständige Antwort, %1 Bytes").arg(job->replyLength()));
                    failed += refused ? 0 : 1;
                    return;
                }
                const QString mark = refused ? QStringLiteral(" (abgewiesen, nichts gesendet)") : QString();
                const QStringList changes = configurationDifferences(job->image(), unit.image);
                if (changes.isEmpty()) {
                    line(unit, QStringLiteral("%1: keine Änderung%2").arg(unit.file, mark));
                    return;
                }
                line(unit, QStringLiteral("%1 würde ändern%2:").arg(unit.file, mark));
                for (const QString &change : changes)
                    console.out << QStringLiteral("  ") << change << QLatin1Char('\n');
                console.out.flush();
            });
            batchJobs.push_back(job);
            jobs.push_back(std::move(download));
            continue;
        }
        auto upload = std::make_unique<UploadJob>(unit.device, unit.image, unit.fields, changeIp, verify);
        UploadJob *job = upload.get();
        job->setSilenceNote(silenceNoteFor(answers, unit.device.address));
        QObject::connect(job, &DeviceJob::finished, [&, job] {
            QString text = job->result().text;
            if (job->result().ok())
                text = verify ? QStringLiteral("Konfiguration aus %1 gesendet, Prüfung bestanden").arg(unit.file)
                              : QStringLiteral("Konfiguration aus %1 gesendet").arg(unit.file);
            else if (job->ipChangeRefused())
                text = QStringLiteral("IP-Adresse verändern? Die Konfiguration setzt %1 (DHCP aus); mit "
                                      "--change-ip bestätigen; es wurde nichts gesendet.")
                           .arg(job->fields().ipAddress);
            if (!job->result().ok())
                ++failed;
            line(unit, text);
        });
        batchJobs.push_back(job);
        jobs.push_back(std::move(upload));
    }
    if (!batchJobs.empty()) {
        JobBatch batch(options, parallel);
        openBatch(batch);
        batch.run(batchJobs);
    }
    batchSummary(console, qsizetype(units.size()), failed,
                 dryRun ? QStringLiteral("geprüft (nichts gesendet)") : QStringLiteral("wiederhergestellt"));
    console.out << parallelAdvice(batchJobs, parallel);
    return failed == 0 ? ExitOk : ExitDevice;
}

} // namespace

Command restoreCommand()
{
    return {QStringLiteral("restore"),
            {QStringLiteral("VERZEICHNIS")},
            QStringLiteral("Sendet die Konfigurationen einer Sicherung (\"quvctl backup\") an ihre Geräte zurück, "
                           "jede nur an das Gerät, das gesichert wurde."),
            QStringLiteral("quvctl restore anlage --dry-run"),
            QList<OptionRow>{
                {{QStringLiteral("dry-run")}, QString(),
                 QStringLiteral("suchen, prüfen, die jetzige Konfiguration jedes Geräts laden und je Gerät die "
                                "Felder nennen, die sich ändern würden (wie \"quvctl diff\"), auch für ein "
                                "abgewiesenes Gerät (als \"abgewiesen\" markiert); es wird nichts gesendet")},
                {{QStringLiteral("force")}, QStringLiteral("ADRESSE"),
                 QStringLiteral("das Gerät unter ADRESSE erhält seine Datei, auch wenn die Prüfung scheitert "
                                "(mehrmals möglich)")},
                {{QStringLiteral("without-manifest")}, QString(),
                 QStringLiteral("ohne manifest.json: jede Datei ADRESSE.quv an das Gerät dieser Adresse; zwei "
                                "Dateien für eine Adresse werden abgewiesen, bevor etwas gesendet wird")},
                {{QStringLiteral("verify")}, QString(),
                 QStringLiteral("danach die Konfiguration jedes Geräts wieder laden und vergleichen")},
                {{QStringLiteral("change-ip")}, QString(),
                 QStringLiteral("bestätigt die Frage \"IP-Adresse verändern?\" für jedes Gerät; ohne diese Option "
                                "erhält ein Gerät nichts, dessen Datei bei ausgeschaltetem DHCP eine andere "
                                "IP-Adresse setzt")},
                parallelRow(QStringLiteral("bis zu N Geräte zugleich (1 bis %1)")),
                timeoutRow(QStringLiteral("Wartezeit ohne Datagramm, für die Suche und je Schritt"),
                           devicelink::kConfigGateMs)}
                + searchRows() + testPortRows(devicelink::kDevicePort),
            details(),
            ReachesFiles | ReachesDevices,
            QString(),
            restore};
}

} // namespace quvctl
