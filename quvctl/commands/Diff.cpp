// quvctl diff: two configurations, each a file or a device, compared field by field as
// the window shows them.
#include "quvctl/ConfigDiff.h"
#include "quvctl/Files.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/jobs/DownloadJob.h"
#include "quvctl/jobs/JobBatch.h"
#include "terrava/core/ConfigExchange.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quvctl {

namespace {

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl diff A B [--timeout MS]\n"
        "\n"
        "Vergleicht zwei Konfigurationen. A und B sind je eine Konfigurationsdatei oder die Adresse\n"
        "eines Geräts, dessen Konfiguration wie mit \"quvctl get\" geladen wird; ein Argument nur\n"
        "aus Ziffern und Punkten ist eine Adresse (eine Datei dieses Namens als ./NAME angeben).\n"
        "Je Feld, das das Konfigurationsfenster nach dem Öffnen anders zeigt, steht eine Zeile mit\n"
        "seiner Beschriftung, in der Reihenfolge der Felder, z. B.\n"
        "  Channel 2 / Schalten 3: 01.2.003 → __._.___\n"
        "Kontrollkästchen stehen als [x] oder [ ]. Weichen Bytes ab, die kein Feld zeigt oder das\n"
        "Fenster nicht behält (die Multicast-Adresse), nennt sie eine weitere Zeile mit Offset.\n"
        "Wie bei diff: Rückgabewert 0, wenn beide gleich sind, 1, wenn sie sich unterscheiden.\n"
        "\n"
        "  --timeout MS           Wartezeit ohne Datagramm je Gerät (Vorgabe 2000)\n"
        "\n")
        + addressHelp() + QLatin1Char('\n') + testOptionsHelp() + QLatin1Char('\n') + exitCodesHelp();
}

// A side of diff names a device when it has only digits and dots; anything else is a file.
bool namesDevice(const QString &side)
{
    return !side.isEmpty()
           && std::all_of(side.begin(), side.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
}

int diff(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    requirePositionals(args, 2, 2, QStringLiteral("quvctl diff A B"));
    const QStringList sides = args.positionals();
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);
    // Addresses are checked and files read before anything is sent.
    std::array<std::optional<DeviceAddress>, 2> devices;
    for (int i = 0; i < 2; ++i)
        if (namesDevice(sides[i]))
            devices[i] = parseDeviceAddress(sides[i]);
    std::array<terrava::ConfigImage, 2> images;
    for (int i = 0; i < 2; ++i)
        if (!devices[i])
            images[i] = readConfigFile(sides[i]);

    if (devices[0] || devices[1]) {
        JobBatch batch(options, 1);
        batch.open();
        // One device after the other: the first that fails ends the command.
        for (int i = 0; i < 2; ++i) {
            if (!devices[i])
                continue;
            DownloadJob download(*devices[i]);
            batch.run({&download});
            const DeviceJob::Result &result = download.result();
            if (!result.ok)
                throw forDevice(*devices[i], Failure(result.code, result.text));
            if (download.replyLength() < terrava::ConfigExchange::kFullReplyLength)
                note(context.console, QStringLiteral("%1: die Antwort hatte nur %2 Bytes; die fehlenden Bytes der "
                                                     "Konfiguration sind 0")
                                          .arg(devices[i]->text)
                                          .arg(download.replyLength()));
            images[i] = download.image();
        }
    }
    const QStringList lines = configurationDifferences(images[0], images[1]);
    for (const QString &line : lines)
        context.console.out << line << QLatin1Char('\n');
    return lines.isEmpty() ? ExitOk : ExitDiffer;
}

} // namespace

Command diffCommand()
{
    return {QStringLiteral("diff"), help(), linkOptionList(), diff};
}

} // namespace quvctl
