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

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl get ADRESSE -o DATEI.quv [--force] [--timeout MS]\n"
        "\n"
        "Sendet \"QUV_DOWNLOAD_REQ\" an das Gerät und schreibt die 218 Bytes seiner Antwort\n"
        "\"QUV_DOWNLOAD_ACK\" als Konfigurationsdatei. Die Datei wird erst ersetzt, wenn sie\n"
        "vollständig geschrieben ist. Nennt die Konfiguration bei ausgeschaltetem DHCP eine andere\n"
        "Adresse als ADRESSE, wird sie trotzdem geschrieben, mit einem Hinweis.\n"
        "\n"
        "  -o, --output DATEI     die Konfigurationsdatei (nötig)\n"
        "  --timeout MS           Wartezeit ohne Datagramm, nach der das Gerät als stumm gilt,\n"
        "                         auch für die Suche (Vorgabe 2000)\n")
        + forceHelp() + searchOptionsHelp() + QLatin1Char('\n') + namedUnitsHelp() + QLatin1Char('\n') + addressHelp()
        + QLatin1Char('\n') + testOptionsHelp() + QLatin1Char('\n') + exitCodesHelp();
}

int get(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    const QString usage = QStringLiteral("quvctl get ADRESSE -o DATEI.quv");
    requirePositionals(args, 1, 1, usage);
    const DeviceAddress device = parseDeviceAddress(args.positionals()[0]);
    const QString output = requireOutput(args, usage);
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
    return {QStringLiteral("get"), help(),
            linkOptionList() + QList<QCommandLineOption>{outputOption(), forceOption()} + searchOptionList(), get};
}

} // namespace quvctl
