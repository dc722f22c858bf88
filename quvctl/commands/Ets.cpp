// quvctl ets: the group-address fields from an ETS export, and the fields as an ETS import file.
#include "quvctl/EtsFile.h"
#include "quvctl/Files.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/core/EtsAssignment.h"
#include "terrava/core/EtsWrite.h"
#include "terrava/core/ImageCodec.h"

namespace quvctl {

namespace {

QString details()
{
    return QStringLiteral(
        "import füllt die Gruppenadressfelder der Konfiguration aus einem Gruppenadress-Export der\n"
        "ETS und schreibt das Ergebnis nach NEU.quv. Der Export darf XML oder CSV sein (1/1, 3/1\n"
        "oder 3/3, Tabulator, \";\" oder \",\" als Trennzeichen, mit oder ohne Kopfzeile, UTF-8 oder\n"
        "Windows-1252); erkannt wird er am Inhalt. Ein Feld nimmt die Adresse, deren Beschreibung\n"
        "den Namen des Felds als ganzes Wort enthält (Ch1Sw1, Ch3Byt, ...; haben mehrere ihn, die\n"
        "mit dem Namen TEXT davor), sonst die, deren Name \"TEXT Kanal 1 Schalten 1\" usw. lautet\n"
        "(Groß- und Kleinschreibung und mehrfache Leerzeichen zählen nicht). Felder ohne passende\n"
        "Adresse behalten, was sie haben. Je gefülltes Feld eine Zeile, am Ende \"N von 68 Feldern\n"
        "zugeordnet\". Nichts wird geschrieben (Rückgabewert 3), wenn ein Feld eine Adresse bekäme,\n"
        "deren Haupttyp nicht passt, die über Hauptgruppe 15 liegt oder keine Gruppenadresse ist,\n"
        "wenn zwei Adressen für ein Feld passen oder eine Adresse auf Felder verschiedener Größe\n"
        "käme (1 Bit, 4 Bit, 1 Byte). Fehlt der Typ, ist nur der Haupttyp genannt\n"
        "(DPT-5) oder ein anderer als der übliche Untertyp, wird gewarnt und geschrieben. Adressen\n"
        "anderer Gewerke im Export stören nicht.\n"
        "\n"
        "export schreibt die gefüllten Gruppenadressfelder als Importdatei für die ETS: XML oder\n"
        "CSV 1/1 mit Kopfzeile, je nach Endung von AUSGABE; jede Adresse unter ihrer Haupt- und\n"
        "Mittelgruppe, mit dem Namen \"TEXT Kanal 1 Schalten 1\" usw., dem Datenpunkttyp des Felds\n"
        "(Schalten und Status 1 Bit DPST-1-1, Dimmen DPST-3-7, Wert und Status 1 Byte DPST-5-1) und\n"
        "dem Namen des Felds als Beschreibung. Eine in der ETS umnummerierte Datei findet mit\n"
        "import über die Namen in ihre Felder zurück.\n");
}

QString unitName(const CommandArguments &args, const terrava::ConfigImage &image)
{
    return args.has(QStringLiteral("name")) ? args.value(QStringLiteral("name"))
                                            : terrava::deviceNameFromBytes(image.nameBytes());
}

int importEts(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 3, 3);
    const QString output = requireOutput(args);
    const terrava::ConfigImage image = readConfigFile(args.positionals()[1]);
    const QString exportFile = args.positionals()[2];
    const terrava::EtsExport ets = readEtsFile(exportFile, context.console);
    const terrava::EtsAssignment assignment = terrava::assignEtsAddresses(image, ets, unitName(args, image));
    for (const QString &w : assignment.warnings)
        context.console.err << QStringLiteral("Warnung: %1\n").arg(w);
    if (assignment.refused()) {
        for (const QString &r : assignment.refusals)
            context.console.err << QStringLiteral("abgewiesen: %1\n").arg(r);
        throw Failure(ExitFile, QStringLiteral("%1 passende Adresse(n) aus %2 abgewiesen; nichts geschrieben. Die Adressen "
                                               "in der ETS berichtigen und neu exportieren.")
                                    .arg(assignment.refusals.size())
                                    .arg(exportFile));
    }
    writeFile(output, assignment.applied(image).toByteArray());
    for (const terrava::EtsAssigned &a : assignment.assigned)
        context.console.out << terrava::EtsAssignment::line(a) << QLatin1Char('\n');
    context.console.out << QStringLiteral("%1 von %2 Feldern zugeordnet\n")
                               .arg(assignment.assigned.size())
                               .arg(terrava::ConfigImage::kGroupSlots);
    return ExitOk;
}

int exportEts(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 2, 2);
    const QString output = requireOutput(args);
    const bool xml = output.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    if (!xml && !output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        throw Failure(ExitUsage, QStringLiteral("'%1': die Ausgabe endet auf .xml oder .csv").arg(output));
    const terrava::ConfigImage image = readConfigFile(args.positionals()[1]);
    const QString name = unitName(args, image);
    writeFile(output, xml ? terrava::etsExportXml(image, name) : terrava::etsExportCsv(image, name));
    int filled = 0;
    for (int slot = 0; slot < terrava::ConfigImage::kGroupSlots; ++slot)
        filled += (image.groupAddress(slot) & 0x7fff) != 0;
    context.console.out << QStringLiteral("%1 Gruppenadressfelder nach %2 geschrieben\n").arg(filled).arg(output);
    return ExitOk;
}

int ets(const CommandContext &context)
{
    const QString what = context.args.positionals().value(0);
    if (what == QLatin1String("import"))
        return importEts(context);
    if (what == QLatin1String("export"))
        return exportEts(context);
    throw Failure(ExitUsage, QStringLiteral("falscher Aufruf; quvctl ets import ... oder quvctl ets export ..."));
}

} // namespace

Command etsCommand()
{
    return {QStringLiteral("ets"),
            {QStringLiteral("import DATEI.quv EXPORT -o NEU.quv"),
             QStringLiteral("export DATEI.quv -o AUSGABE.xml|AUSGABE.csv")},
            QStringLiteral("Übernimmt die Gruppenadressen einer Konfiguration aus einem Gruppenadress-Export der ETS "
                           "oder schreibt sie als Importdatei für die ETS."),
            QStringLiteral("quvctl ets import saal.quv gruppenadressen.xml -o saal-ets.quv"),
            {outputRow(QStringLiteral("die neue Konfigurations- bzw. die Importdatei (nötig)")),
             {{QStringLiteral("name")}, QStringLiteral("TEXT"),
              QStringLiteral("der Name vor den Beschriftungen (vorgegeben: der Gerätename der Konfiguration)")}},
            details(),
            ReachesFiles,
            QString(),
            ets};
}

} // namespace quvctl
