// quvctl import: the configuration file the window would save for the texts of a JSON file.
#include "quvctl/ConfigJson.h"
#include "quvctl/Files.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/core/ImageCodec.h"

namespace quvctl {

namespace {

QString details()
{
    return QStringLiteral(
        "Jeder Text wird wie im Fenster in sein Feld eingepasst und umgewandelt; ein Text, der sich\n"
        "nicht umwandeln lässt, ergibt den Fehler des Fensters (z. B. \"'2 0' ist kein gültiger\n"
        "Integerwert\") und es wird nichts geschrieben. Eine Gruppenadresse ist leer (\"\")\n"
        "oder vollständig: Hauptgruppe 0-15, Mittelgruppe 0-7, Untergruppe 0-255 (\"1.2.3\",\n"
        "\"01.2.003\"); jede andere nennt der Fehler mit Feld und Text. Die Gruppen einer Adresse dürfen\n"
        "durch \".\" oder \"/\" getrennt sein (\"1/2/3\"); jede Gruppe wird vor dem Einpassen gegen ihre\n"
        "Breite und ihren Bereich geprüft (Gruppenadresse wie oben, Bereich und Linie 0-15, IP-Oktett\n"
        "0-255), ein Fehler nennt Feld und Text. Jedes Feld muss vorhanden sein,\n"
        "unbekannte Felder werden abgewiesen. Zahlenfelder dürfen auch JSON-Zahlen sein.\n"
        "Die Datei ist UTF-8, mit oder ohne Byte-Order-Mark, oder UTF-16 mit Byte-Order-Mark, wie\n"
        "Windows PowerShell 5.1 sie mit \"quvctl export DATEI.quv > DATEI.json\" schreibt.\n");
}

int importJson(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 1, 1);
    const QString fileName = args.positionals()[0];
    const QString output = requireOutput(args);
    const QByteArray json = utf8Text(readWholeFile(fileName), fileName);
    terrava::WindowValues values;
    terrava::ConfigImage image;
    try {
        values = windowValuesFromJson(json);
        image = encodeFieldTexts(values);
    } catch (const Failure &f) {
        throw forFile(fileName, f);
    }
    const QString stored = terrava::deviceNameFromBytes(image.nameBytes());
    if (stored != values.deviceName)
        note(context.console, QStringLiteral("DeviceName wird als \"%1\" gespeichert (höchstens %2 Zeichen, Zeichensatz "
                                             "Windows-1252)")
                                  .arg(stored)
                                  .arg(terrava::ConfigImage::kMaxNameChars));
    for (const QString &line : storedNumberNotes(values, image))
        note(context.console, line);
    writeFile(output, image.toByteArray());
    context.console.out << QStringLiteral("%1 geschrieben\n").arg(output);
    return ExitOk;
}

} // namespace

Command importCommand()
{
    return {QStringLiteral("import"),
            {QStringLiteral("DATEI.json -o DATEI.quv")},
            QStringLiteral("Schreibt aus dem JSON von \"quvctl export\" die Konfigurationsdatei, die das "
                           "Konfigurationsfenster mit diesen Feldtexten speichern würde."),
            QStringLiteral("quvctl import saal.json -o saal.quv"),
            {outputRow(QStringLiteral("die Konfigurationsdatei (nötig)"))},
            details(),
            ReachesFiles,
            QString(),
            importJson};
}

} // namespace quvctl
