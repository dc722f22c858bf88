#include "quvctl/CommandContext.h"

#include "common/DottedQuad.h"
#include "devicelink/Keywords.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"

namespace quvctl {

QString addressHelp()
{
    return QStringLiteral(
        "ADRESSE ist eine IPv4-Adresse in Punktschreibweise, jede Gruppe dezimal von 0 bis 255;\n"
        "führende Nullen sind erlaubt und bedeuten nie oktal (192.168.001.010 = 192.168.1.10).\n");
}

QString testHeading()
{
    return QStringLiteral("Für Tests (nur über Loopback oder in einem eigenen Netz-Namensraum benutzen)");
}

OptionRow timeoutRow(const QString &help, int defaultMs)
{
    return {{QStringLiteral("timeout")}, QStringLiteral("MS"), help, defaultMs};
}

QList<OptionRow> testPortRows(int devicePort)
{
    return {
        {{QStringLiteral("port")}, QStringLiteral("P"), QStringLiteral("lokaler UDP-Port (0 = vom System gewählt)"),
         int(devicelink::kDevicePort), testHeading()},
        {{QStringLiteral("device-port")}, QStringLiteral("P"), QStringLiteral("UDP-Port der Geräte"), devicePort,
         testHeading()},
    };
}

OptionRow outputRow(const QString &help)
{
    return {{QStringLiteral("output"), QStringLiteral("o")}, QStringLiteral("DATEI"), help};
}

QList<OptionRow> searchRows(const QString &heading)
{
    return {
        {{QStringLiteral("interface")}, QStringLiteral("NAME"),
         QStringLiteral("nur über diesen Netzwerkadapter suchen; NAME ist sein Name (\"lan\", \"Ethernet\") oder "
                        "die Adresse dieses Computers darauf; mehrfach angeben für mehrere Adapter"),
         QVariant(), heading},
        {{QStringLiteral("all-interfaces")}, QString(), QStringLiteral("über jeden Netzwerkadapter suchen (die Vorgabe)"),
         QVariant(), heading},
    };
}

QString foreignUnitHelp()
{
    return QStringLiteral(
        "Bleibt ein Gerät in einem anderen Netz stumm (seine Suchantwort kam über einen Adapter\n"
        "ohne Adresse in seinem Netz) oder weist das System das Senden an es ab, nennt sein Grund\n"
        "auch die Abhilfe, z. B. \"Abhilfe: dem Adapter „lan“ eine Adresse in diesem Netz geben,\n"
        "z. B. 192.168.50.10 / 255.255.255.0, und erneut versuchen.\"\n");
}

void requirePositionals(const CommandArguments &args, qsizetype min, qsizetype max)
{
    const qsizetype n = args.positionals().size();
    if (n < min || (max >= 0 && n > max))
        throw Failure(ExitUsage, QStringLiteral("falscher Aufruf; %1").arg(args.usage()));
}

QString requireOutput(const CommandArguments &args)
{
    const QString output = args.value(QStringLiteral("output"));
    if (output.isEmpty())
        throw Failure(ExitUsage, QStringLiteral("-o DATEI fehlt; %1").arg(args.usage()));
    return output;
}

LinkOptions linkOptions(const CommandArguments &args, int defaultIntervalMs, bool takesBroadcast)
{
    LinkOptions o;
    o.settings.port = quint16(args.number(QStringLiteral("port"), 0, 65535));
    o.settings.devicePort = quint16(args.number(QStringLiteral("device-port"), 1, 65535));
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

OptionRow parallelRow(const QString &help)
{
    return {{QStringLiteral("parallel")}, QStringLiteral("N"), help.arg(kMaxParallel), 1};
}

int parallelOption(const CommandArguments &args)
{
    return args.number(QStringLiteral("parallel"), 1, kMaxParallel);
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
