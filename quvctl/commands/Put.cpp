// quvctl put: a configuration file to one device, as the window uploads it after opening
// the file, and with --verify read back and compared.
#include "quvctl/ConfigDiff.h"
#include "quvctl/Files.h"
#include "quvctl/Interrupt.h"
#include "quvctl/NamedUnits.h"
#include "quvctl/commands/CommandTable.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"
#include "terrava/core/UploadJob.h"
#include "terrava/core/ImageCodec.h"

namespace quvctl {

using terrava::UploadJob;

namespace {

QString details()
{
    return QStringLiteral(
        "Gesendet wird die Konfiguration so, wie das Konfigurationsfenster sie nach dem Öffnen der\n"
        "Datei hochlädt: \"QUV_PREPAR\", auf \"QUV_UPLOAD_READY\" das 235-Byte-Paket, auf\n"
        "\"QUV_UPLOAD_ACK\" \"QUV_START\". Der Fehler nennt, welche Antwort nicht rechtzeitig kam.\n"
        "\n")
        + namedUnitsHelp() + QLatin1Char('\n') + addressHelp();
}

int put(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 2, 2);
    const DeviceAddress device = parseDeviceAddress(args.positionals()[0]);
    const QString fileName = args.positionals()[1];
    const LinkOptions options = linkOptions(args, devicelink::kConfigGateMs);

    qint64 fileLength = 0;
    const terrava::ConfigImage fileImage = readConfigFile(fileName, &fileLength);
    if (fileLength > terrava::ConfigImage::kSize)
        note(console, QStringLiteral("%1 hat %2 Bytes; nur die ersten %3 sind die Konfiguration")
                          .arg(fileName)
                          .arg(fileLength)
                          .arg(terrava::ConfigImage::kSize));
    // What the window uploads after opening the file: the fields, read back and encoded.
    const terrava::WindowImage opened = terrava::windowImage(fileImage);
    const terrava::WindowValues &fields = opened.fields;
    const terrava::ConfigImage &image = opened.image;
    if (image != fileImage)
        note(console, QStringLiteral("gesendet wird die Konfiguration, wie das Fenster sie aus %1 schreibt; "
                                     "sie weicht von der Datei ab bei %2")
                          .arg(fileName, describeOffsets(differingOffsets(fileImage, image))));

    const NamedUnits units = NamedUnits::find(context, options, devicelink::Discovery::For::Configuration, {device});
    if (!args.has(QStringLiteral("force")))
        units.refuseDoubled({device});

    // The port is bound by the first send, after the IP question: a refused change sends
    // nothing and is reported as such even where the port is taken.
    JobBatch batch(options, 1);
    UploadJob upload(device, image, fields, args.has(QStringLiteral("change-ip")), args.has(QStringLiteral("verify")));
    upload.setSilenceNote(units.silenceNote(device.address));
    QObject::connect(&upload, &UploadJob::uploaded, [&] {
        console.out << QStringLiteral("%1: Konfiguration aus %2 gesendet\n").arg(device.text, fileName);
    });
    runInterruptible(batch, {&upload});
    const DeviceJob::Result &result = upload.result();
    if (upload.ipChangeRefused())
        throw Failure(ExitUsage, QStringLiteral("IP-Adresse verändern? Die Konfiguration setzt %1 (DHCP aus), das "
                                                "Gerät ist %2. Mit --change-ip bestätigen; es wurde nichts gesendet.")
                                     .arg(fields.ipAddress, device.text));
    if (!result.ok()) {
        // A check that came back different names the bytes; any other failure of the check
        // says it was the check that failed.
        const bool checking = upload.phase() == UploadJob::Phase::Verify && !upload.checkFailed();
        throw forDevice(device, jobFailure(result, checking ? QStringLiteral("Prüfung: ") : QString()));
    }
    if (!args.has(QStringLiteral("verify")))
        return ExitOk;
    console.out << QStringLiteral("%1: Prüfung bestanden, das Gerät hat dieselben %2 Bytes\n")
                       .arg(device.text)
                       .arg(terrava::ConfigImage::kSize);
    return ExitOk;
}

} // namespace

Command putCommand()
{
    return {QStringLiteral("put"),
            {QStringLiteral("ADRESSE DATEI.quv")},
            QStringLiteral("Sendet eine Konfigurationsdatei an ein Gerät, wie \"Öffnen\" und \"Upload\" im "
                           "Konfigurationsfenster."),
            QStringLiteral("quvctl put 192.168.1.250 saal.quv --verify"),
            QList<OptionRow>{
                {{QStringLiteral("verify")}, QString(),
                 QStringLiteral("danach die Konfiguration wieder laden und vergleichen; jede Abweichung wird mit Feld "
                                "und Offset genannt, eine Antwort, der Bytes fehlen, mit \"unvollständige Antwort, "
                                "N Bytes\" (Rückgabewert 1)")},
                {{QStringLiteral("change-ip")}, QString(),
                 QStringLiteral("bestätigt die Frage \"IP-Adresse verändern?\": ohne diese Option wird nichts "
                                "gesendet, wenn die Datei bei ausgeschaltetem DHCP eine andere IP-Adresse als "
                                "ADRESSE setzt")},
                timeoutRow(QStringLiteral("Wartezeit ohne Datagramm je Schritt, auch für die Suche"),
                           devicelink::kConfigGateMs),
                forceRow()}
                + searchRows() + testPortRows(devicelink::kDevicePort),
            details(),
            ReachesFiles | ReachesDevices,
            QString(),
            put};
}

} // namespace quvctl
