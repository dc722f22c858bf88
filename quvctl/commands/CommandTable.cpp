#include "quvctl/commands/CommandTable.h"

#include "quvctl/SiteRoutineText.h"
#include "site/FolderError.h"

namespace quvctl {

namespace {

QString overview()
{
    return QStringLiteral(
        "quvctl - Quv4-Geräte von der Kommandozeile: Suche, Konfiguration, Firmware, Direktbefehle\n"
        "\n"
        "Aufruf: quvctl BEFEHL [OPTIONEN] [ARGUMENTE]\n"
        "\n"
        "Befehle:\n"
        "  search                           Geräte suchen, über jeden Netzwerkadapter\n"
        "  get ADRESSE -o DATEI.quv         Konfiguration eines Geräts in eine Datei laden\n"
        "  put ADRESSE DATEI.quv            Konfiguration aus einer Datei an ein Gerät senden\n"
        "  show DATEI.quv                   Konfiguration so zeigen, wie das Fenster sie zeigt\n"
        "  export DATEI.quv                 Konfiguration als lesbares JSON ausgeben\n"
        "  diff A B                         zwei Konfigurationen (Dateien oder Geräte) vergleichen\n"
        "  import DATEI.json -o DATEI.quv   JSON in eine Konfigurationsdatei umwandeln\n"
        "  flash FIRMWARE.fir ADRESSE...    Firmware übertragen, an ein Gerät nach dem anderen oder\n"
        "                                   mit --parallel N an bis zu N zugleich; --all: an alle\n"
        "  backup VERZEICHNIS               die Konfiguration aller gefundenen Geräte sichern\n"
        "  restore VERZEICHNIS              eine Sicherung an die Geräte zurücksenden\n"
        "  history VERZEICHNIS              die datierten Sicherungen und was sich zwischen ihnen änderte\n"
        "  report VERZEICHNIS -o DATEI      Protokoll einer Sicherung als PDF, HTML oder CSV\n"
        "  send ADRESSE BEFEHL...           Direktbefehle an ein Gerät senden (Port 5047)\n"
        "  ets import|export DATEI.quv ...  Gruppenadressen aus einem ETS-Export übernehmen oder\n"
        "                                   für die ETS exportieren\n"
        "  check VERZEICHNIS|DATEI.quv...   Gruppenadressen und Netzwerkfelder einer Anlage prüfen\n"
        "\n"
        "\"quvctl BEFEHL --help\" beschreibt einen Befehl und seine Optionen.\n"
        "\n")
        + QString::fromUtf8(kSiteRoutineUtf8) + QLatin1Char('\n') + addressHelp() + QLatin1Char('\n') + exitCodesHelp();
}

const std::vector<Command> &commands()
{
    static const std::vector<Command> table{
        searchCommand(), getCommand(),    putCommand(),   showCommand(),    diffCommand(), exportCommand(),
        importCommand(), flashCommand(), backupCommand(), restoreCommand(), sendCommand(),
        historyCommand(), reportCommand(), etsCommand(), checkCommand(),
    };
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands())
        if (name == c.name)
            return &c;
    return nullptr;
}

} // namespace

int run(const QStringList &args, Console &console, const InterfaceSource &interfaces)
{
    const QString command = args.value(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        const Command *entry = findCommand(args.value(1));
        console.out << (entry ? entry->help : overview());
        return ExitOk;
    }
    const Command *entry = findCommand(command);
    if (!entry) {
        console.err << (command.isEmpty() ? QStringLiteral("quvctl: kein Befehl angegeben\n")
                                          : QStringLiteral("quvctl: unbekannter Befehl '%1'\n").arg(command))
                    << QStringLiteral("\"quvctl --help\" zeigt die Befehle.\n");
        return ExitUsage;
    }
    try {
        CommandArguments arguments(entry->options);
        if (!arguments.read(args.mid(1))) {
            console.out << entry->help;
            return ExitOk;
        }
        return entry->run(CommandContext{arguments, console, interfaces});
    } catch (const Failure &f) {
        console.err << QStringLiteral("quvctl %1: %2\n").arg(command, f.text());
        return f.code();
    } catch (const site::FolderError &e) {
        console.err << QStringLiteral("quvctl %1: %2\n").arg(command, e.text());
        return ExitFile;
    }
}

} // namespace quvctl
