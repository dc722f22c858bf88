// quvctl report: a commissioning report of a backup folder, as PDF, HTML or CSV.
#include "quvctl/EtsFile.h"
#include "quvctl/Files.h"
#include "quvctl/SiteReport.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/site/BackupRuns.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>

namespace quvctl {

using site::resolveBackupFolder;

namespace {

const QString kDefaultTitle = QStringLiteral("Inbetriebnahmeprotokoll");

QString details()
{
    return QStringLiteral(
        "Die Endung der Ausgabedatei wählt die Form:\n"
        "  .pdf    A4-Seiten: zuerst eine Tabelle der Geräte (Name, Adresse, DHCP, Firmware, Zeit\n"
        "          und Ergebnis der Sicherung, Hardware-Adresse, wo das Manifest sie nennt), dann je\n"
        "          Gerät eine Seite mit Netzwerk, KNX-Adresse, Name, Umschaltpause, den Kanälen und\n"
        "          den Gruppenadressen, wie das Konfigurationsfenster sie zeigt; in der Fußzeile\n"
        "          Titel, Datum, Version und Seitenzahl\n"
        "  .html   dasselbe als eine HTML-Datei\n"
        "  .csv    je Gerät eine Zeile, je Feld eine Spalte (die Namen wie bei \"quvctl export\"),\n"
        "          UTF-8 mit BOM und \";\" als Trennzeichen, wie Tabellenprogramme sie öffnen\n"
        "Geräte, deren Sicherung gescheitert ist, stehen mit dem Grund darin.\n"
        "\n"
        "Mit --ets steht im PDF und im HTML neben jeder Gruppenadresse ihr Name und Typ aus dem\n"
        "Gruppenadress-Export der ETS (XML oder CSV), wie \"quvctl check --ets\" ihn liest; fehlt die\n"
        "Adresse im Export oder passt ihr Typ nicht zum Feld, steht das fett daneben. Die CSV-Tabelle\n"
        "bleibt bei den Feldern von \"quvctl export\" und nimmt --ets nicht. Ist der Export nicht\n"
        "lesbar, wird nichts geschrieben.\n"
        "\n"
        "VERZEICHNIS ist ein Sicherungsverzeichnis; mit datierten Sicherungen (\"backup --history\")\n"
        "die letzte davon, VERZEICHNIS@2027-01-04_101500 eine bestimmte.\n");
}

int report(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 1, 1);
    const QString output = requireOutput(args);
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("html") && suffix != QLatin1String("csv"))
        throw Failure(ExitUsage, QStringLiteral("%1: die Endung wählt die Form: .pdf, .html oder .csv").arg(output));
    const bool withEts = args.has(QStringLiteral("ets"));
    if (withEts && suffix == QLatin1String("csv"))
        throw Failure(ExitUsage, QStringLiteral("--ets gilt für .pdf und .html; die CSV-Tabelle hat je Feld eine Spalte wie "
                                                "\"quvctl export\""));
    const QString title = args.has(QStringLiteral("title")) ? args.value(QStringLiteral("title")) : kDefaultTitle;
    const QString folder = resolveBackupFolder(args.positionals()[0]);
    SiteReport site = SiteReport::read(folder, title, QDate::currentDate());
    if (withEts) {
        site.etsFile = args.value(QStringLiteral("ets"));
        site.ets = std::make_shared<const terrava::EtsExport>(readEtsFile(site.etsFile, context.console));
    }

    QByteArray bytes;
    if (suffix == QLatin1String("csv")) {
        bytes = site.csv();
    } else if (suffix == QLatin1String("html")) {
        bytes = site.html();
    } else {
        // The PDF's text is laid out with the system's fonts, which only a GUI application has.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            throw Failure(ExitFile, QStringLiteral("ein PDF braucht die Schriften des Systems, die hier fehlen"));
        bytes = site.pdf();
    }
    writeFile(output, bytes);
    const auto failed = std::count_if(site.units.begin(), site.units.end(),
                                      [](const SiteReport::Unit &u) { return !u.image; });
    context.console.out << QStringLiteral("%1: %2 Geräte").arg(output).arg(site.units.size());
    if (failed > 0)
        context.console.out << QStringLiteral(", davon %1 ohne Konfiguration").arg(failed);
    context.console.out << QLatin1Char('\n');
    return ExitOk;
}

} // namespace

Command reportCommand()
{
    return {QStringLiteral("report"),
            {QStringLiteral("VERZEICHNIS -o PROTOKOLL.pdf|.html|.csv")},
            QStringLiteral("Schreibt ein Inbetriebnahmeprotokoll der Geräte einer Sicherung (\"quvctl backup\") als "
                           "PDF, HTML oder CSV, ohne Netzwerk."),
            QStringLiteral("quvctl report anlage -o protokoll.pdf --title \"Saal, 2. OG\""),
            {outputRow(QStringLiteral("die Ausgabedatei (.pdf, .html oder .csv)")),
             {{QStringLiteral("ets")}, QStringLiteral("EXPORT"),
              QStringLiteral("Gruppenadress-Export der ETS für die Namen und Typen (.pdf und .html)")},
             {{QStringLiteral("title")}, QStringLiteral("TEXT"), QStringLiteral("der Titel"),
              QStringLiteral("\"%1\"").arg(kDefaultTitle)}},
            details(),
            ReachesFiles,
            QString(),
            report};
}

// What the program must start with for a command line: a GUI application (offscreen where
// that exists, nothing shown) for the report, whose PDF needs the system's fonts.
bool needsGuiApplication(const QStringList &args)
{
    return args.value(0) == QLatin1String("report");
}

} // namespace quvctl
