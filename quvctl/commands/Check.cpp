// quvctl check: the group addresses and network fields of a whole site, against each other and an ETS export.
#include "quvctl/EtsFile.h"
#include "quvctl/SiteCheck.h"
#include "quvctl/commands/CommandTable.h"

#include <optional>

namespace quvctl {

namespace {

QString details()
{
    return QStringLiteral(
        "Geprüft wird ein Sicherungsordner (die Geräte aus seiner manifest.json, mit Adresse und\n"
        "Texten benannt), ein Ordner mit .quv-Dateien oder einzelne Dateien. Je Befund eine Zeile mit\n"
        "Gerät, Feld und Adresse:\n"
        "  - eine Statusadresse, auf der zwei Objekte senden;\n"
        "  - eine Gruppenadresse auf Objekten verschiedener Größe (1 Bit, 4 Bit, 1 Byte);\n"
        "  - eine Statusadresse, die im selben Gerät auch Befehlsadresse ist;\n"
        "  - zwei Geräte mit derselben IP-Adresse (DHCP aus), derselben KNX-Adresse oder demselben\n"
        "    Gerätenamen;\n"
        "  - mit --ets: eine gefüllte Adresse, die im ETS-Export fehlt oder deren Typ nicht zum\n"
        "    Feld passt.\n");
}

int check(const CommandContext &context)
{
    requirePositionals(context.args, 1, -1);
    const std::vector<SiteUnit> units = readSiteUnits(context.args.positionals());
    std::optional<terrava::EtsExport> ets;
    if (context.args.has(QStringLiteral("ets")))
        ets = readEtsFile(context.args.value(QStringLiteral("ets")), context.console);
    const QStringList findings = checkSite(units, ets ? &*ets : nullptr);
    for (const QString &f : findings)
        context.console.out << f << QLatin1Char('\n');
    const QString checked = units.size() == 1 ? QStringLiteral("1 Gerät geprüft") : QStringLiteral("%1 Geräte geprüft").arg(units.size());
    note(context.console, findings.isEmpty()       ? checked + QStringLiteral(", keine Befunde")
                          : findings.size() == 1 ? checked + QStringLiteral(", 1 Befund")
                                                 : checked + QStringLiteral(", %1 Befunde").arg(findings.size()));
    return findings.isEmpty() ? ExitOk : ExitDevice;
}

} // namespace

Command checkCommand()
{
    return {QStringLiteral("check"),
            {QStringLiteral("VERZEICHNIS|DATEI.quv...")},
            QStringLiteral("Prüft die Gruppenadressen und Netzwerkfelder einer Anlage auf Fehler, die erst am Bus "
                           "auffallen würden, ohne Netzwerk."),
            QStringLiteral("quvctl check anlage --ets gruppenadressen.xml"),
            {{{QStringLiteral("ets")}, QStringLiteral("EXPORT"),
              QStringLiteral("Gruppenadress-Export der ETS (XML oder CSV)")}},
            details(),
            ReachesFiles,
            QStringLiteral("es gibt Befunde"),
            check};
}

} // namespace quvctl
