// quvctl show: a configuration file as the window shows it.
#include "quvctl/Files.h"
#include "quvctl/ShownConfiguration.h"
#include "quvctl/commands/CommandTable.h"

namespace quvctl {

namespace {



int show(const CommandContext &context)
{
    requirePositionals(context.args, 1, 1);
    const terrava::ConfigImage image = readConfigFile(context.args.positionals()[0]);
    context.console.out << showConfiguration(image);
    return ExitOk;
}

} // namespace

Command showCommand()
{
    return {QStringLiteral("show"),
            {QStringLiteral("DATEI.quv")},
            QStringLiteral("Zeigt eine Konfigurationsdatei so, wie das Konfigurationsfenster sie nach dem Öffnen zeigt: "
                           "mit seinen Beschriftungen und den Texten seiner Felder (leere Stellen als \"_\")."),
            QStringLiteral("quvctl show saal.quv"),
            {},
            QString(),
            ReachesFiles,
            QString(),
            show};
}

} // namespace quvctl
