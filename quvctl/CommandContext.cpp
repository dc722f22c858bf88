#include "quvctl/CommandContext.h"

#include "common/DottedQuad.h"
#include "devicelink/Keywords.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"

namespace quvctl {

QString exitCodesHelp()
{
    return QStringLiteral(
        "Rückgabewerte:\n"
        "  0  erfolgreich\n"
        "  1  ein Gerät hat nicht rechtzeitig geantwortet, eine Übertragung oder Prüfung ist\n"
        "     fehlgeschlagen, oder die Suche hat kein Gerät gefunden\n"
        "  2  falscher Aufruf: Befehl, Option, Adresse oder Direktbefehl; es wurde nichts gesendet\n"
        "  3  Dateifehler: nicht lesbar oder schreibbar, zu kurz, keine gültige Firmware,\n"
        "     kein gültiges JSON oder ein Feldtext, der sich nicht umwandeln lässt\n"
        "  4  Netzwerkfehler: Port belegt oder Datagramm vom System abgewiesen\n");
}

QString addressHelp()
{
    return QStringLiteral(
        "ADRESSE ist eine IPv4-Adresse in Punktschreibweise, jede Gruppe dezimal von 0 bis 255;\n"
        "führende Nullen sind erlaubt und bedeuten nie oktal (192.168.001.010 = 192.168.1.10).\n");
}

QString testOptionsHelp()
{
    return QStringLiteral(
        "Für Tests (nur über Loopback oder in einem eigenen Netz-Namensraum benutzen):\n"
        "  --port P               lokaler UDP-Port (Vorgabe 5044; 0 = vom System gewählt)\n"
        "  --device-port P        UDP-Port der Geräte (Vorgabe 5044)\n");
}

QList<QCommandLineOption> linkOptionList()
{
    return {
        valueOption({QStringLiteral("timeout")}),
        valueOption({QStringLiteral("port")}),
        valueOption({QStringLiteral("device-port")}),
    };
}

QCommandLineOption outputOption()
{
    return valueOption({QStringLiteral("output"), QStringLiteral("o")});
}

QList<QCommandLineOption> searchOptionList()
{
    return {flagOption({QStringLiteral("all-interfaces")}), valueOption({QStringLiteral("interface")})};
}

QString searchOptionsHelp()
{
    return QStringLiteral(
        "  --interface NAME       nur über diesen Netzwerkadapter suchen; NAME ist sein Name (\"lan\",\n"
        "                         \"Ethernet\") oder die Adresse dieses Computers darauf; mehrfach\n"
        "                         angeben für mehrere Adapter\n"
        "  --all-interfaces       über jeden Netzwerkadapter suchen (die Vorgabe)\n");
}

QString foreignUnitHelp()
{
    return QStringLiteral(
        "Bleibt ein Gerät in einem anderen Netz stumm (seine Suchantwort kam über einen Adapter\n"
        "ohne Adresse in seinem Netz) oder weist das System das Senden an es ab, nennt sein Grund\n"
        "auch die Abhilfe, z. B. \"Abhilfe: dem Adapter „lan“ eine Adresse in diesem Netz geben,\n"
        "z. B. 192.168.50.10 / 255.255.255.0, und erneut versuchen.\"\n");
}

void requirePositionals(const CommandArguments &args, qsizetype min, qsizetype max, const QString &usage)
{
    const qsizetype n = args.positionals().size();
    if (n < min || (max >= 0 && n > max))
        throw Failure(ExitUsage, QStringLiteral("falscher Aufruf; %1").arg(usage));
}

QString requireOutput(const CommandArguments &args, const QString &usage)
{
    const QString output = args.value(QStringLiteral("output"));
    if (output.isEmpty())
        throw Failure(ExitUsage, QStringLiteral("-o DATEI fehlt; %1").arg(usage));
    return output;
}

LinkOptions linkOptions(const CommandArguments &args, int defaultIntervalMs, bool takesBroadcast)
{
    LinkOptions o;
    o.settings.port = quint16(args.number(QStringLiteral("port"), 0, 65535, devicelink::kDevicePort));
    o.settings.devicePort = quint16(args.number(QStringLiteral("device-port"), 1, 65535, devicelink::kDevicePort));
    o.settings.routes = std::make_shared<devicelink::RouteTable>();
    if (takesBroadcast && args.has(QStringLiteral("broadcast"))) {
        const auto address = quv::parseDottedQuad(args.value(QStringLiteral("broadcast")));
        if (!address)
            throw Failure(ExitUsage, QStringLiteral("--broadcast verlangt eine IPv4-Adresse, nicht '%1'")
                                         .arg(args.value(QStringLiteral("broadcast"))));
        o.settings.broadcastAddress = *address;
    }
    o.intervalMs = args.number(QStringLiteral("timeout"), 1, kMaxIntervalMs, defaultIntervalMs);
    return o;
}

int parallelOption(const CommandArguments &args)
{
    return args.number(QStringLiteral("parallel"), 1, kMaxParallel, 1);
}

Failure forDevice(const DeviceAddress &device, const Failure &failure)
{
    return Failure(failure.code(), device.text + QStringLiteral(": ") + failure.text());
}

Failure forFile(const QString &fileName, const Failure &failure)
{
    return Failure(failure.code(), fileName + QStringLiteral(": ") + failure.text());
}

void note(Console &console, const QString &text)
{
    console.err << QStringLiteral("Hinweis: ") << text << QLatin1Char('\n');
}

void batchSummary(Console &console, qsizetype total, qsizetype failed, const QString &doneText)
{
    console.out << QStringLiteral("%1 von %2 Geräten %3\n").arg(total - failed).arg(total).arg(doneText);
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace quvctl
