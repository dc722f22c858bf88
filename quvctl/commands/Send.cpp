// quvctl send: direct commands to the device's port 5047, all checked before the first leaves.
#include "devicelink/Endpoint.h"
#include "quvctl/NamedUnits.h"
#include "quvctl/commands/CommandTable.h"
#include "quvdirect/core/CommandSender.h"
#include "quvdirect/core/DirectCommand.h"

namespace quvctl {

namespace {

QString details()
{
    return QStringLiteral(
        "Befehle (Kanal N von 1 bis 5; Dim nur für die Kanäle 1 bis 4):\n"
        "  CHN:SetLevel:0 ... CHN:SetLevel:255   Pegel, ohne führende Nullen\n"
        "  CHN:Dim:1  CHN:Dim:2  CHN:Dim:0        Lauter, Leiser, Stopp\n"
        "  CHN:SwitchCh:On   CHN:SwitchCh:Off     Ein, Aus\n"
        "  CHN:Automatik:On  CHN:Automatik:Off    Auto Ein, Auto Aus\n"
        "  CHN:Prio:On       CHN:Prio:Off         Prio Master, Prio Sub\n"
        "\n"
        "Alle Befehle werden vorher geprüft; ist einer ungültig, wird keiner gesendet. Jeder Befehl\n"
        "geht als ein Datagramm an UDP-Port %1 des Geräts; das Gerät antwortet nicht.\n"
        "\n")
               .arg(quvdirect::CommandSender::kDirectPort)
        + namedUnitsHelp() + QLatin1Char('\n') + addressHelp();
}

int send(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 2, -1);
    const DeviceAddress device = parseDeviceAddress(args.positionals()[0]);
    const QStringList commands = args.positionals().mid(1);
    const int port = args.number(QStringLiteral("device-port"), 1, 65535, quvdirect::CommandSender::kDirectPort);

    QStringList invalid;
    for (const QString &command : commands)
        if (!quvdirect::DirectCommand::isValid(command))
            invalid << QStringLiteral("'%1' ist kein Direktbefehl").arg(command);
    if (!invalid.isEmpty())
        throw Failure(ExitUsage, invalid.join(QLatin1Char('\n'))
                                     + QStringLiteral("\nEs wurde nichts gesendet (\"quvctl send --help\" nennt die Befehle)."));

    // The search on the configuration program's port, as the window's list finds the unit.
    LinkOptions searchOptions;
    searchOptions.settings.routes = std::make_shared<devicelink::RouteTable>();
    const NamedUnits units =
        NamedUnits::find(context, searchOptions, devicelink::Discovery::For::Configuration, {device});
    if (!args.has(QStringLiteral("force")))
        units.refuseDoubled({device});

    quvdirect::CommandSender sender{quint16(port)};
    qsizetype sent = 0;
    try {
        sender.setTargetHost(device.text);
        const auto route = searchOptions.settings.routes->constFind(device.address.toIPv4Address());
        if (route != searchOptions.settings.routes->cend())
            sender.setRoute(route->interfaceIndex, route->source);
        for (const QString &command : commands) {
            sender.sendCommand(command);
            ++sent;
        }
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, QStringLiteral("%1: '%2' nicht gesendet: %3 (%4 von %5 gesendet)")
                                       .arg(device.text, sent < commands.size() ? commands[sent] : QString(), e.text())
                                       .arg(sent)
                                       .arg(commands.size()));
    }
    context.console.out << QStringLiteral("%1: %2 %3 an Port %4 gesendet\n")
                               .arg(device.text)
                               .arg(sent)
                               .arg(sent == 1 ? QStringLiteral("Befehl") : QStringLiteral("Befehle"))
                               .arg(port);
    return ExitOk;
}

} // namespace

Command sendCommand()
{
    return {QStringLiteral("send"),
            {QStringLiteral("ADRESSE BEFEHL...")},
            QStringLiteral("Sendet Direktbefehle an ein Gerät, wie die Regler und Knöpfe der Direktsteuerung: Pegel, "
                           "Dimmen, Ein/Aus, Automatik, Priorität."),
            QStringLiteral("quvctl send 192.168.1.250 CH1:SetLevel:128 CH2:SwitchCh:Off"),
            QList<OptionRow>{forceRow()} + searchRows()
                + QList<OptionRow>{{{QStringLiteral("device-port")}, QStringLiteral("P"),
                                    QStringLiteral("UDP-Port der Geräte"), int(quvdirect::CommandSender::kDirectPort),
                                    testHeading()}},
            details(),
            ReachesDevices,
            QString(),
            send};
}

} // namespace quvctl
