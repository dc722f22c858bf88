// quvctl backup: the configuration of every device a search finds, one file each, and a
// manifest naming them.
#include "common/DottedQuad.h"
#include "devicelink/SearchNotes.h"
#include "quvctl/BackgroundWriter.h"
#include "site/BackupFolder.h"
#include "site/BackupManifest.h"
#include "site/BackupRuns.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"
#include "terrava/core/DownloadJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"
#include "terrava/core/ConfigExchange.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quvctl {

using site::ManifestEntry;
using site::backupFileName;
using site::BackupFolder;
using site::notReachedText;
using site::savedAtText;
using site::createRunFolder;

using terrava::DownloadJob;

namespace {

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl backup VERZEICHNIS [--history] [--interface NAME]... [--parallel N] [--timeout MS]\n"
        "\n"
        "Sucht die Geräte wie \"quvctl search\" und lädt die Konfiguration jedes gefundenen Geräts\n"
        "in VERZEICHNIS/ADRESSE.quv (die Adresse ohne führende Nullen, z. B. 192.168.1.250.quv).\n"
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
        + outOfOrderHelp() + QStringLiteral("\n")
        + foreignUnitHelp() + QStringLiteral("\n"
        "  --history              jede Sicherung in einem eigenen Unterverzeichnis nach Datum und\n"
        "                         Ortszeit, VERZEICHNIS/2027-01-04_101500/ (eine zweite in derselben\n"
        "                         Sekunde: _2); keine ersetzt eine frühere. \"quvctl history\" nennt\n"
        "                         sie; diff, restore und report nehmen VERZEICHNIS als die letzte\n"
        "                         und VERZEICHNIS@2027-01-04_101500 als eine bestimmte\n"
        "  --parallel N           bis zu N Geräte zugleich (1 bis 32, Vorgabe 1)\n"
        "  --timeout MS           Wartezeit ohne Datagramm, für die Suche und je Gerät\n"
        "                         (Vorgabe 2000)\n")
        + searchOptionsHelp() + QLatin1Char('\n')
        + testOptionsHelp() + QLatin1Char('\n') + exitCodesHelp();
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
    requirePositionals(args, 1, 1, QStringLiteral("quvctl backup VERZEICHNIS [--interface NAME]... [--parallel N]"));
    const QString dirName = args.positionals()[0];
    const LinkOptions options = linkOptions(args, devicelink::kConfigGateMs);
    const int parallel = parallelOption(args);
    if (!QDir().mkpath(dirName))
        throw Failure(ExitFile, QStringLiteral("%1: Verzeichnis lässt sich nicht anlegen").arg(dirName));
    // With --history a new dated folder for this run, beside the earlier runs.
    const QString runDir =
        args.has(QStringLiteral("history")) ? createRunFolder(dirName, QDateTime::currentDateTime()) : dirName;
    // The folder is checked and its previous manifest read before anything is sent.
    const auto folder = std::make_shared<BackupFolder>(runDir);
    folder->startBackup();
    folder->setStepHook(stopAfterStepForTests());
    const std::vector<ManifestEntry> previous = folder->entries();
    const auto previousFor = [&previous](const QHostAddress &address) -> const ManifestEntry * {
        const auto it = std::find_if(previous.begin(), previous.end(),
                                     [&](const ManifestEntry &e) { return e.address == address && e.ok; });
        return it == previous.end() ? nullptr : &*it;
    };

    std::vector<SearchAnswer> answers;
    const std::vector<DeviceAddress> devices =
        foundDevices(context, options, devicelink::Discovery::For::Configuration, &answers);

    // Every unit of this run, in the order of the search, with its outcome.
    std::vector<ManifestEntry> entries(devices.size());
    const auto report = [&](size_t i, bool ok, const QString &text) {
        entries[i].ok = ok;
        QString line = text;
        if (!ok) {
            entries[i].error = text;
            if (const ManifestEntry *kept = previousFor(devices[i].address))
                line += QStringLiteral("; die Sicherung vom %1 bleibt").arg(savedAtText(kept->time));
        }
        console.out << QStringLiteral("%1  %2\n").arg(devices[i].text, line);
        console.out.flush();
    };
    // The files are written beside the exchanges: the next device's download does not wait
    // for the disk. A device's line comes once its file is written and read back.
    BackgroundWriter writer;
    std::vector<std::unique_ptr<DownloadJob>> jobs;
    std::vector<DeviceJob *> batchJobs;
    std::vector<size_t> doubled;
    for (size_t i = 0; i < devices.size(); ++i) {
        ManifestEntry &entry = entries[i];
        entry.address = devices[i].address;
        const auto answer = std::find_if(answers.begin(), answers.end(),
                                         [&](const SearchAnswer &a) { return a.address == devices[i].address; });
        if (answer != answers.end())
            static_cast<devicelink::UnitIdentity &>(entry) = *answer;
        // Where several units answer, a download reaches one of them, and which one is
        // chance: such a file could later go back to the other.
        if (answer != answers.end() && answer->unitsAtAddress > 1) {
            console.err << devicelink::doubledAddressWarning(answer->unitsAtAddress, devices[i].address) << '\n';
            console.err.flush();
            doubled.push_back(i);
            continue;
        }
        jobs.push_back(std::make_unique<DownloadJob>(devices[i]));
        DownloadJob *job = jobs.back().get();
        job->setSilenceNote(silenceNoteFor(answers, devices[i].address));
        job->setStatedAddressRequired(true);
        batchJobs.push_back(job);
        QObject::connect(job, &DeviceJob::finished, [&, i, job] {
            if (!job->result().ok()) {
                report(i, false, job->result().text);
                return;
            }
            // A reply that lacks bytes is no configuration: the earlier file stays.
            if (job->replyLength() < terrava::ConfigExchange::kFullReplyLength) {
                report(i, false, QStringLiteral("unvollständige Antwort, %1 Bytes").arg(job->replyLength()));
                return;
            }
            const QByteArray bytes = job->image().toByteArray();
            const QString text = QStringLiteral("gesichert in %1").arg(backupFileName(devices[i].address));
            writer.run([folder, unit = entries[i], bytes,
                        time = QDateTime::currentDateTimeUtc()] { return folder->stageUnit(unit, bytes, time); },
                       [&report, i, text](const QString &error) {
                           report(i, error.isEmpty(), error.isEmpty() ? text : error);
                       });
        });
    }
    for (size_t i : doubled)
        report(i, false, QStringLiteral("mehrere Geräte unter dieser Adresse"));
    if (!batchJobs.empty()) {
        JobBatch batch(options, parallel);
        openBatch(batch);
        batch.run(batchJobs);
    }
    writer.waitForAll();

    // A unit of the previous backup that did not answer this search keeps its file and
    // entry, and counts as not saved.
    const QString unseen = QStringLiteral("hat auf die Suche nicht geantwortet");
    qsizetype total = qsizetype(devices.size());
    qsizetype failed = std::count_if(entries.begin(), entries.end(), [](const ManifestEntry &e) { return !e.ok; });
    for (const ManifestEntry &e : previous) {
        if (!e.ok || std::any_of(devices.begin(), devices.end(), [&](const DeviceAddress &d) { return d.address == e.address; }))
            continue;
        console.out << QStringLiteral("%1  %2; die Sicherung vom %3 bleibt\n")
                           .arg(quv::dottedQuadText(e.address), notReachedText(unseen), savedAtText(e.time));
        ++total;
        ++failed;
    }
    // Then the new files take their places, with the manifest written before and after.
    QString manifestError;
    // Shared with the work: a write stuck in the system may outlive this function.
    const auto notPlaced = std::make_shared<std::vector<BackupFolder::UnitError>>();
    const QDateTime runTime = QDateTime::currentDateTimeUtc();
    writer.run(
        [folder, entries, unseen, runTime, notPlaced] {
            *notPlaced = folder->finishBackup(entries, unseen, runTime);
            return QString();
        },
        [&manifestError](const QString &error) { manifestError = error; });
    writer.waitForAll();
    if (!manifestError.isEmpty())
        throw Failure(ExitFile, manifestError);
    for (const BackupFolder::UnitError &e : *notPlaced) {
        console.out << QStringLiteral("%1  %2\n").arg(quv::dottedQuadText(e.address), e.text);
        ++failed;
    }
    batchSummary(console, total, failed, QStringLiteral("gesichert"));
    console.out << parallelAdvice(batchJobs, parallel);
    return failed == 0 ? ExitOk : ExitDevice;
}

} // namespace

Command backupCommand()
{
    return {QStringLiteral("backup"), help(),
            linkOptionList()
                + QList<QCommandLineOption>{valueOption({QStringLiteral("parallel")}), flagOption({QStringLiteral("history")})}
                + searchOptionList(),
            backup};
}

} // namespace quvctl
