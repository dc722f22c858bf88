// quvctl history: the dated runs of a backup folder and what changed from one to the next.
#include "quvctl/BackupHistory.h"
#include "terrava/site/BackupRuns.h"
#include "quvctl/commands/CommandTable.h"

#include <QTextStream>

namespace quvctl {

using site::ManifestEntry;
using site::runStart;

namespace {


QString details()
{
    return QStringLiteral(
        "Je Sicherung Datum und Zeit, wie viele Geräte gesichert und wie viele gescheitert sind, und\n"
        "gegen die Sicherung davor die Geräte, die geändert (mit der Zahl der Felder), neu, fehlend,\n"
        "umbenannt oder mit anderer Firmware sind. Ein Gerät ist in zwei Sicherungen dasselbe bei\n"
        "gleicher Adresse und gleichem erstem Text der Suchantwort; umbenannt ist es, wenn es unter\n"
        "seiner Adresse mit einem anderen ersten Text antwortet.\n");
}

QString unit(const ManifestEntry &e)
{
    return QStringLiteral("%1 '%2'").arg(e.address.toString(), e.text1);
}

int history(const CommandContext &context)
{
    requirePositionals(context.args, 1, 1);
    const QString dir = context.args.positionals()[0];
    const std::vector<RunComparison> runs = compareRuns(dir);
    if (runs.empty())
        throw Failure(ExitFile, QStringLiteral("%1: keine datierten Sicherungen (\"quvctl backup %1 --history\" legt "
                                               "sie an)")
                                    .arg(dir));
    QTextStream &out = context.console.out;
    for (const RunComparison &r : runs) {
        out << QStringLiteral("%1  %2  ").arg(r.run, runStart(r.run).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        if (!r.hasManifest)
            out << QStringLiteral("unvollständig: kein Manifest (abgebrochen?)\n");
        else
            out << QStringLiteral("%1 gesichert, %2 gescheitert\n").arg(r.ok).arg(r.failed.size());
        for (const ManifestEntry &e : r.failed)
            out << QStringLiteral("  gescheitert: %1: %2\n").arg(unit(e), e.error);
        for (const RunComparison::Change &c : r.changed)
            out << QStringLiteral("  geändert: %1 (%2 %3)\n")
                       .arg(unit(c.later))
                       .arg(c.fields)
                       .arg(c.fields == 1 ? QStringLiteral("Feld") : QStringLiteral("Felder"));
        for (const ManifestEntry &e : r.added)
            out << QStringLiteral("  neu: %1\n").arg(unit(e));
        for (const ManifestEntry &e : r.missing)
            out << QStringLiteral("  fehlt: %1\n").arg(unit(e));
        for (const RunComparison::Change &c : r.renamed) {
            out << QStringLiteral("  umbenannt: %1 '%2' → '%3'").arg(c.later.address.toString(), c.earlier.text1, c.later.text1);
            if (c.fields > 0)
                out << QStringLiteral(" (%1 %2 geändert)").arg(c.fields).arg(c.fields == 1 ? QStringLiteral("Feld")
                                                                                             : QStringLiteral("Felder"));
            out << QLatin1Char('\n');
        }
        for (const RunComparison::Change &c : r.firmware)
            out << QStringLiteral("  andere Firmware: %1: '%2' → '%3'\n").arg(unit(c.later), c.earlier.text2, c.later.text2);
    }
    const RunComparison &latest = runs.back();
    return latest.complete() && latest.missing.empty() ? ExitOk : ExitDevice;
}

} // namespace

Command historyCommand()
{
    return {QStringLiteral("history"),
            {QStringLiteral("VERZEICHNIS")},
            QStringLiteral("Nennt die datierten Sicherungen in VERZEICHNIS (\"quvctl backup VERZEICHNIS --history\"), "
                           "die älteste zuerst, und was sich zwischen ihnen an den Geräten änderte."),
            QStringLiteral("quvctl history anlage"),
            {},
            details(),
            ReachesFiles,
            QStringLiteral("die letzte Sicherung ist nicht vollständig (ein Gerät gescheitert oder kein Manifest, "
                           "z. B. abgebrochen) oder ein Gerät der Sicherung davor fehlt"),
            history};
}

} // namespace quvctl
