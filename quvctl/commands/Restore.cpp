// quvctl restore: the configurations of a backup folder back to their units, each unit
// checked against the backup's manifest before anything is sent to it.
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/Interrupt.h"
#include "quvctl/JobResults.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/site/BackupRuns.h"
#include "terrava/site/SiteRestore.h"

#include <QDir>

namespace quvctl {

using site::resolveBackupFolder;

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

int restore(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 1, 1);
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
    site::SiteRestore run(dir.path(), options, parallel);
    if (!run.hasManifest() && !args.has(QStringLiteral("without-manifest")))
        throw Failure(ExitUsage, run.missingManifestText()
                                     + QStringLiteral("; mit --without-manifest gehen die Dateien nach ihren Namen; "
                                                      "nichts gesendet"));
    site::SiteRestore::Hooks hooks;
    hooks.note = [&console](const QString &text) { note(console, text); };
    hooks.warning = [&console](const QString &warning) {
        console.err << warning << '\n';
        console.err.flush();
    };
    hooks.open = [](JobBatch &batch) { openBatch(batch); };
    hooks.report = [&console](const site::SiteRestore::Report &report) {
        using Kind = site::SiteRestore::Report::Kind;
        const QString address = report.address.toString();
        if (report.kind == Kind::Forced) {
            note(console, QStringLiteral("%1: %2; mit --force trotzdem").arg(address, report.text));
            return;
        }
        QString text = report.text;
        if (report.kind == Kind::Refused && report.anotherUnit)
            text += QStringLiteral("; mit --force %1 trotzdem senden").arg(address);
        if (!report.ipChangeRefused.isEmpty())
            text = QStringLiteral("IP-Adresse verändern? Die Konfiguration setzt %1 (DHCP aus); mit "
                                  "--change-ip bestätigen; es wurde nichts gesendet.")
                       .arg(report.ipChangeRefused);
        console.out << QStringLiteral("%1: %2\n").arg(address, text);
        for (const QString &change : report.changes)
            console.out << QStringLiteral("  ") << change << QLatin1Char('\n');
        console.out.flush();
    };
    run.read(args.has(QStringLiteral("without-manifest")), hooks);

    // The same search as "quvctl search": which unit answers at each address.
    std::vector<SearchAnswer> answers;
    try {
        foundDevices(context, options, devicelink::Discovery::For::Configuration, &answers);
    } catch (const Failure &f) {
        if (f.code() != ExitDevice)
            throw;
    }

    site::SiteRestore::Options restoreOptions;
    restoreOptions.dryRun = dryRun;
    restoreOptions.verify = verify;
    restoreOptions.changeIp = changeIp;
    restoreOptions.forced = forced;
    // Ctrl+C while the units are spoken to ends their exchanges; nothing more is sent.
    const InterruptScope interrupt([&run] { run.cancel(); });
    const site::SiteRestore::Summary summary = run.run(answers, restoreOptions, hooks);
    batchSummary(console, summary.total, summary.failed,
                 dryRun ? QStringLiteral("geprüft (nichts gesendet)") : QStringLiteral("wiederhergestellt"));
    console.out << parallelAdvice(run.jobs(), parallel);
    return summary.failed == 0 ? ExitOk : ExitDevice;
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
