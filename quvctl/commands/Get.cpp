// quvctl get: one device's configuration into a file.
#include "quvctl/Files.h"
#include "quvctl/Interrupt.h"
#include "quvctl/NamedUnits.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/core/DownloadJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"
#include "terrava/core/ConfigExchange.h"

namespace quvctl {

using terrava::DownloadJob;

namespace {

QString details()
{
    return QStringLiteral(
        "Die Datei wird erst ersetzt, wenn sie vollständig geschrieben ist. Nennt die Konfiguration\n"
        "bei ausgeschaltetem DHCP eine andere Adresse als ADRESSE, wird sie trotzdem geschrieben,\n"
        "mit einem Hinweis. Gefragt wird mit \"QUV_DOWNLOAD_REQ\"; die Datei sind die 218 Bytes der\n"
        "Antwort \"QUV_DOWNLOAD_ACK\".\n"
        "\n")
        + namedUnitsHelp() + QLatin1Char('\n') + addressHelp();
}

int get(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 1, 1);
    const DeviceAddress device = parseDeviceAddress(args.positionals()[0]);
    const QString output = requireOutput(args);
    const LinkOptions options = linkOptions(args, devicelink::kConfigGateMs);

    const NamedUnits units = NamedUnits::find(context, options, devicelink::Discovery::For::Configuration, {device});
    if (!args.has(QStringLiteral("force")))
        units.refuseDoubled({device});

    JobBatch batch(options, 1);
    openBatch(batch);
    DownloadJob download(device);
    download.setSilenceNote(units.silenceNote(device.address));
    runInterruptible(batch, {&download});
    const DeviceJob::Result &result = download.result();
    if (!result.ok())
        throw forDevice(device, jobFailure(result));
    if (download.replyLength() < terrava::ConfigExchange::kFullReplyLength)
        note(context.console,
             QStringLiteral("die Antwort hatte nur %1 Bytes; die fehlenden Bytes der Konfiguration sind 0")
                 .arg(download.replyLength()));
    if (const QString other = download.otherStatedAddress(); !other.isEmpty())
        note(context.console, other);
    writeFile(output, download.image().toByteArray());
    context.console.out << QStringLiteral("%1: Konfiguration in %2 gespeichert\n").arg(device.text, output);
    return ExitOk;
}

} // namespace

Command getCommand()
{
    return {QStringLiteral("get"),
            {QStringLiteral("ADRESSE -o DATEI.quv")},
            QStringLiteral("Lädt die Konfiguration eines Geräts in eine Datei, wie \"Download\" und \"Speichern\" im "
                           "Konfigurationsfenster."),
            QStringLiteral("quvctl get 192.168.1.250 -o saal.quv"),
            QList<OptionRow>{outputRow(QStringLiteral("die Konfigurationsdatei (nötig)")),
                             timeoutRow(QStringLiteral("Wartezeit ohne Datagramm, nach der das Gerät als stumm gilt, "
                                                       "auch für die Suche"),
                                        devicelink::kConfigGateMs),
                             forceRow()}
                + searchRows() + testPortRows(devicelink::kDevicePort),
            details(),
            ReachesFiles | ReachesDevices,
            QString(),
            get};
}

} // namespace quvctl
