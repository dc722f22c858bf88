// quvctl export: a configuration file as JSON in the window's terms.
#include "quvctl/ConfigDiff.h"
#include "quvctl/ConfigJson.h"
#include "quvctl/Files.h"
#include "quvctl/commands/CommandTable.h"

namespace quvctl {

namespace {

QString details()
{
    return QStringLiteral(
        "Das JSON enthält \"Format\": \"Quv4-Konfig\", \"Version\": 1 und je Feld des\n"
        "Konfigurationsfensters einen Eintrag mit dem Namen des Felds (DeviceName, DHCP,\n"
        "IP_Address, Subnet, Gateway, KNXAddr, Release, Ch1Auto, Ch1Prio, Ch1Vol, Ch1Lev,\n"
        "Ch1Sw1 ... Ch1Sw5, Ch1Dim1 ..., Ch1Val1 ..., Ch1Bit, Ch1Byt, ... ChMLev). Kontrollkästchen\n"
        "sind true oder false, alle anderen Felder Texte wie im Fenster; eine leere Gruppenadresse\n"
        "ist \"\".\n");
}

int exportJson(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 1, 1);
    const QString fileName = args.positionals()[0];
    const terrava::ConfigImage image = readConfigFile(fileName);
    const QList<int> differing = differingOffsets(image, terrava::windowImage(image).image);
    if (!differing.isEmpty())
        note(context.console, QStringLiteral("%1 enthält Bytes, die das Fenster so nicht schreibt; ein Import ergibt dort "
                                             "andere Bytes: %2")
                                  .arg(fileName, describeOffsets(differing)));
    const QByteArray json = configurationToJson(image);
    const QString output = args.value(QStringLiteral("output"));
    if (output.isEmpty())
        context.console.out << QString::fromUtf8(json);
    else
        writeFile(output, json);
    return ExitOk;
}

} // namespace

Command exportCommand()
{
    return {QStringLiteral("export"),
            {QStringLiteral("DATEI.quv")},
            QStringLiteral("Gibt eine Konfiguration als lesbares JSON aus, je Feld des Konfigurationsfensters ein "
                           "Eintrag, zum Ändern in einem Texteditor oder einem Skript (zurück mit \"quvctl import\")."),
            QStringLiteral("quvctl export saal.quv -o saal.json"),
            {outputRow(QStringLiteral("in diese Datei statt auf die Standardausgabe"))},
            details(),
            ReachesFiles,
            QString(),
            exportJson};
}

} // namespace quvctl
