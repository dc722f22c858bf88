// quvctl backup: the configuration of every device a search finds, one file each, and a
// manifest naming them.
#include "quvctl/Interrupt.h"
#include "quvctl/JobResults.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/site/BackupFolder.h"
#include "terrava/site/BackupRuns.h"
#include "terrava/site/FolderError.h"
#include "terrava/site/SiteBackup.h"

#include <QDateTime>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace quvctl {

using site::BackupFolder;
using site::createRunFolder;

namespace {

QString details()
{
    return QStringLiteral(
        "Gesucht wird wie mit \"quvctl search\"; jede Konfiguration kommt nach VERZEICHNIS/ADRESSE.quv\n"
        "(die Adresse ohne führende Nullen, z. B. 192.168.1.250.quv).\n"
        "VERZEICHNIS/manifest.json nennt je Gerät Adresse, die beiden Texte seiner Suchantwort,\n"
        "Datei, Größe, SHA-256 und Zeit (UTC); ein Gerät, das nicht antwortet, steht dort als\n"
        "\"failed\" mit dem Grund, die übrigen werden trotzdem gesichert. Eine Antwort, der Bytes\n"
        "fehlen, ist ein Fehler (\"unvollständige Antwort, N Bytes\"); die frühere Datei bleibt.\n"
        "Jede Datei wird erst ersetzt, wenn sie vollständig geschrieben ist, und danach gelesen\n"
        "und mit dem Empfangenen verglichen (SHA-256). Antworten unter einer Adresse mehrere\n"
        "Geräte, wird keines davon gesichert (\"mehrere Geräte unter dieser Adresse\"). Nennt die\n"
        "Konfiguration einer Antwort bei ausgeschaltetem DHCP eine andere Adresse als die gefragte,\n"
        "scheitert das Gerät mit beiden Adressen und seine frühere Datei bleibt.\n"
        "\n"
        "Ein Gerät einer früheren Sicherung in VERZEICHNIS, das diesmal nicht gesichert wird (es\n"
        "antwortet nicht, ist ausgeschaltet oder seine Datei lässt sich nicht schreiben), behält\n"
        "seine Datei und seinen Eintrag mit dem Vermerk \"diesmal nicht erreicht: GRUND\" und gilt\n"
        "als nicht gesichert; \"quvctl restore\" stellt es weiter her. Jede neue Datei entsteht\n"
        "neben der alten und ersetzt sie erst, wenn manifest.json beide Stände nennt: wird die\n"
        "Sicherung abgebrochen (Absturz, volle Platte, Datenträger entfernt), beschreibt das\n"
        "Manifest jede Datei im Verzeichnis. Ist ADRESSE.quv oder manifest.json ein symbolischer\n"
        "Verweis, ein Verzeichnis oder sonst keine gewöhnliche Datei, wird es nicht überschrieben.\n"
        "\n")
        + interruptHelp(QStringLiteral("Ein abgebrochenes Gerät behält seine frühere "
                                        "Datei, und manifest.json wird trotzdem geschrieben."))
        + QLatin1Char('\n') + outOfOrderHelp() + QLatin1Char('\n') + foreignUnitHelp();
}

// For the tests of a backup cut off: QUV_TEST_BACKUP_STOP_AFTER=N ends the program as
// kill -9 does, right after the N-th step of its writes (a file half or wholly written, a
// rename), and names that step on the error stream.
BackupFolder::StepHook stopAfterStepForTests()
{
    bool given = false;
    const int stopAfter = qEnvironmentVariableIntValue("QUV_TEST_BACKUP_STOP_AFTER", &given);
    if (!given || stopAfter <= 0)
        return {};
    return [stopAfter, steps = 0](const QString &step) mutable {
        if (++steps < stopAfter)
            return;
        std::fprintf(stderr, "Test: beendet nach Schritt %d (%s)\n", steps, step.toLocal8Bit().constData());
        std::fflush(stderr);
#ifdef Q_OS_WIN
        std::_Exit(137); // no destructor, no flush: what is on the disk stays as it is
#else
        std::raise(SIGKILL);
#endif
    };
}

int backup(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 1, 1);
    const QString dirName = args.positionals()[0];
    const LinkOptions options = linkOptions(args, devicelink::kConfigGateMs);
    const int parallel = parallelOption(args);
    if (!QDir().mkpath(dirName))
        throw Failure(ExitFile, QStringLiteral("%1: Verzeichnis lässt sich nicht anlegen").arg(dirName));
    // With --history a new dated folder for this run, beside the earlier runs.
    const QString runDir =
        args.has(QStringLiteral("history")) ? createRunFolder(dirName, QDateTime::currentDateTime()) : dirName;
    // The folder is checked and its previous manifest read before anything is sent.
    site::SiteBackup backup(runDir, options, parallel);
    backup.setStepHook(stopAfterStepForTests());
    QObject::connect(&backup, &site::SiteBackup::doubledAddress, [&console](const QString &warning) {
        console.err << warning << '\n';
        console.err.flush();
    });
    QObject::connect(&backup, &site::SiteBackup::unitDone, [&console](const site::SiteBackup::UnitResult &unit) {
        // Each line names the unit as its file in the folder is named (192.168.1.250.quv).
        console.out << QStringLiteral("%1  %2\n").arg(unit.address.toString(), unit.text);
        console.out.flush();
    });

    std::vector<SearchAnswer> answers;
    const std::vector<DeviceAddress> devices =
        foundDevices(context, options, devicelink::Discovery::For::Configuration, &answers);
    try {
        const InterruptScope interrupt([&backup] { backup.cancel(); });
        backup.run(answers, devices);
    } catch (const site::FolderError &) {
        throw;
    } catch (const quv::Error &e) {
        throw Failure(ExitNetwork, e.text()); // the port is taken
    }
    batchSummary(console, backup.total(), backup.failed(), QStringLiteral("gesichert"));
    console.out << parallelAdvice(backup.jobs(), parallel);
    return backup.failed() == 0 ? ExitOk : ExitDevice;
}

} // namespace

Command backupCommand()
{
    return {QStringLiteral("backup"),
            {QStringLiteral("VERZEICHNIS")},
            QStringLiteral("Sichert die Konfiguration jedes Geräts, das die Suche findet, in VERZEICHNIS, mit einem "
                           "Manifest, das \"quvctl restore\", \"diff\" und \"report\" lesen."),
            QStringLiteral("quvctl backup anlage --history"),
            QList<OptionRow>{
                {{QStringLiteral("history")}, QString(),
                 QStringLiteral("jede Sicherung in einem eigenen Unterverzeichnis nach Datum und Ortszeit, "
                                "VERZEICHNIS/2027-01-04_101500/ (eine zweite in derselben Sekunde: _2); keine "
                                "ersetzt eine frühere. \"quvctl history\" nennt sie; diff, restore und report "
                                "nehmen VERZEICHNIS als die letzte und VERZEICHNIS@2027-01-04_101500 als eine "
                                "bestimmte")},
                parallelRow(QStringLiteral("bis zu N Geräte zugleich (1 bis %1)")),
                timeoutRow(QStringLiteral("Wartezeit ohne Datagramm, für die Suche und je Gerät"),
                           devicelink::kConfigGateMs)}
                + searchRows() + testPortRows(devicelink::kDevicePort),
            details(),
            ReachesFiles | ReachesDevices,
            QString(),
            backup};
}

} // namespace quvctl
