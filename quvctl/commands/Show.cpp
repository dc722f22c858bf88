// quvctl show: a configuration file as the window shows it.
#include "quvctl/Files.h"
#include "quvctl/ShownConfiguration.h"
#include "quvctl/commands/CommandTable.h"

namespace quvctl {

namespace {

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl show DATEI.quv\n"
        "\n"
        "Zeigt die Konfiguration mit den Beschriftungen des Konfigurationsfensters und den Texten,\n"
        "die seine Felder nach dem Öffnen der Datei zeigen (leere Stellen als \"_\").\n"
        "\n")
        + exitCodesHelp();
}

int show(const CommandContext &context)
{
    requirePositionals(context.args, 1, 1, QStringLiteral("quvctl show DATEI.quv"));
    const terrava::ConfigImage image = readConfigFile(context.args.positionals()[0]);
    context.console.out << showConfiguration(image);
    return ExitOk;
}

} // namespace

Command showCommand()
{
    return {QStringLiteral("show"), help(), {}, show};
}

} // namespace quvctl
