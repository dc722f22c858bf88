// quvctl flash: a firmware file, checked as the updater checks it, to one device after
// the other or to many at once, each device failing alone.
#include "devicelink/SearchNotes.h"
#include "quvctl/Interrupt.h"
#include "quvctl/NamedUnits.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/commands/FlashProgress.h"
#include "quvflash/core/FlashJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"
#include "quvflash/core/FirmwareFile.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace quvctl {

using quvflash::FlashJob;

namespace {

QString details()
{
    return QStringLiteral(
        "Kommt die Wartezeit lang kein Datagramm von einem Gerät, ist das Update dieses Geräts\n"
        "fehlgeschlagen; die übrigen Geräte werden trotzdem versucht. Je Gerät eine Zeile mit\n"
        "Ergebnis und Dauer; auf einem Terminal ein Fortschrittsbalken. \"Update erfolgreich\"\n"
        "kommt erst, wenn nach dem Start die Wartezeit ohne weitere Bestätigung verstrichen ist:\n"
        "eine Bestätigung mehr, als Blöcke gesendet wurden, heißt, dass der Start zu früh kam.\n"
        "Übertragen wird wie im Update-Programm: \"UPD_PREPAR\", je Antwort ein Block von 1024 Bytes,\n"
        "nach dem letzten \"UPD_START\".\n"
        "\n")
        + interruptHelp(QStringLiteral("Ein abgebrochenes Gerät braucht womöglich "
                                        "ein weiteres Update.")) + QStringLiteral("\n")
        + outOfOrderHelp() + QStringLiteral("\n"
        "Mit --parallel N laufen bis zu N Übertragungen zugleich, alle über Port %1: jede Antwort\n"
        "gehört dem Gerät, von dessen Adresse sie kommt, und jedes Gerät hat seine eigene Wartezeit.\n"
        "Ein Gerät, das nicht bereit ist, nicht mehr bestätigt oder von einer anderen Adresse\n"
        "antwortet, scheitert allein. Auf einem Terminal steht je laufendem Gerät eine\n"
        "Fortschrittszeile, sonst je fertigem Gerät eine Ergebniszeile; am Ende eine Tabelle aller\n"
        "Geräte mit Ergebnis und Dauer.\n"
        "\n"
        "Mit --retries N wird ein Gerät, das während seiner Übertragung verstummt, bis zu N-mal\n"
        "von vorn (\"UPD_PREPAR\", Block 1) versucht; jeder Versuch hat seine eigene Zeile und die\n"
        "Tabelle am Ende nennt die Versuche je Gerät. Ein Gerät, das nie bereit ist, und eine\n"
        "abgewiesene Firmwaredatei werden nicht wiederholt. Ist ein Update fehlgeschlagen,\n"
        "stehen die Adressen dieser Geräte zuletzt in einer Zeile, für den nächsten Aufruf.\n"
        "\n"
        "Mit --all wird jedes Gerät über den Adapter erreicht, über den seine Antwort kam, auch eines\n"
        "mit einer Adresse in einem anderen Netz. Antworten mehrere Geräte unter einer Adresse,\n"
        "bekommt keines davon die Firmware: \"Achtung: 2 Geräte antworten unter 192.168.1.250.\",\n"
        "die Adresse steht als fehlgeschlagen in der Tabelle, Rückgabewert 1.\n")
               .arg(devicelink::kDevicePort)
        + foreignUnitHelp() + QLatin1Char('\n')
        + QStringLiteral("Mit ADRESSE...: ") + namedUnitsHelp()
        + QStringLiteral("Eine Adresse, unter der mehrere Geräte antworten, steht als fehlgeschlagen in der Tabelle;\n"
                         "die übrigen Geräte werden aktualisiert. Ein Gerät, das nicht auf die Suche antwortet,\n"
                         "wird über den Adapter erreicht, den die Routing-Tabelle des Systems bestimmt.\n\n")
        + addressHelp();
}

constexpr int kMaxRetries = 10;

// "192.168.001.250  Update erfolgreich  (3 Blöcke, 1.2 s)": one try's result; with retries
// allowed, which try it was, except for a success at the first try, where no try follows.
QString flashLine(const FlashJob &job, bool ok, const QString &text, qint64 elapsedMs, int retries)
{
    QString detail = ok ? QStringLiteral("%1 Blöcke, %2").arg(job.blocks()).arg(seconds(elapsedMs)) : seconds(elapsedMs);
    if (retries > 0 && !(ok && job.tries() == 1))
        detail += QStringLiteral(", Versuch %1 von %2").arg(job.tries()).arg(retries + 1);
    return QStringLiteral("%1  %2  (%3)\n").arg(job.device().text, text, detail);
}

// The closing table: every device in the order given, with result and time (all tries),
// and with retries allowed the tries it took; then the addresses left alone.
void flashTable(Console &console, const std::vector<std::unique_ptr<FlashJob>> &jobs, int retries,
                const std::vector<DeviceAddress> &leftAlone)
{
    console.out << (retries > 0 ? QStringLiteral("\nGerät            Ergebnis        Dauer  Versuche  Meldung\n")
                                : QStringLiteral("\nGerät            Ergebnis        Dauer  Meldung\n"));
    for (const auto &job : jobs) {
        const DeviceJob::Result &r = job->result();
        const QString what = r.ok() ? QStringLiteral("%1, %2 Blöcke").arg(r.text).arg(job->blocks()) : r.text;
        const QString tries = retries > 0 ? QStringLiteral("%1  ").arg(job->tries(), 8) : QString();
        console.out << QStringLiteral("%1  %2  %3  %4%5\n")
                           .arg(job->device().text)
                           .arg(r.ok() ? QStringLiteral("erfolgreich") : QStringLiteral("FEHLER"), -14)
                           .arg(seconds(r.elapsedMs), 5)
                           .arg(tries, what);
    }
    for (const DeviceAddress &device : leftAlone) {
        console.out << QStringLiteral("%1  %2  %3  %4%5\n")
                           .arg(device.text)
                           .arg(QStringLiteral("FEHLER"), -14)
                           .arg(seconds(0), 5)
                           .arg(retries > 0 ? QStringLiteral("%1  ").arg(0, 8) : QString(), devicelink::doubledAddressReason());
    }
}

// The addresses several units answer under, each warned of once and taken out of the
// devices to flash: an update would reach only one of them, and which is not known.
std::vector<DeviceAddress> takeDoubled(std::vector<DeviceAddress> &devices, const std::vector<SearchAnswer> &answers,
                                       Console &console, bool named)
{
    std::vector<DeviceAddress> doubled;
    for (const SearchAnswer &a : answers) {
        if (a.unitsAtAddress < 2)
            continue;
        const auto it = std::find_if(devices.begin(), devices.end(),
                                     [&](const DeviceAddress &d) { return d.address == a.address; });
        if (it == devices.end())
            continue;
        // An address given by name is refused with what to do; the search's own finding is warned of.
        console.err << (named ? devicelink::doubledAddressRefusal(a.unitsAtAddress, a.address)
                              : devicelink::doubledAddressWarning(a.unitsAtAddress, a.address))
                    << QLatin1Char('\n');
        doubled.push_back(*it);
        devices.erase(it);
    }
    return doubled;
}

int flash(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    const bool all = args.has(QStringLiteral("all"));
    const QString &usage = args.usage();
    requirePositionals(args, all ? 1 : 2, all ? 1 : -1);
    for (const char *searchOnly : {"all-interfaces", "interface"}) {
        if (args.has(QLatin1String(searchOnly)) && !all)
            throw Failure(ExitUsage, QStringLiteral("--%1 nur mit --all; %2").arg(QLatin1String(searchOnly), usage));
    }
    if (all && args.has(QStringLiteral("force")))
        throw Failure(ExitUsage, QStringLiteral("--force nur mit ADRESSE...; %1").arg(usage));
    const QString fileName = args.positionals()[0];
    std::vector<DeviceAddress> devices;
    for (qsizetype i = 1; i < args.positionals().size(); ++i)
        devices.push_back(parseDeviceAddress(args.positionals()[i]));
    const LinkOptions options = linkOptions(args, devicelink::kUpdateGateMs);
    const int parallel = parallelOption(args);
    const int retries = args.number(QStringLiteral("retries"), 0, kMaxRetries, 0);

    quvflash::FirmwareFile firmware;
    quvflash::FirmwareFile::LoadResult loaded;
    try {
        loaded = firmware.load(fileName);
    } catch (const quv::Error &e) {
        throw Failure(ExitFile, e.text());
    }
    if (loaded.kind == quvflash::FirmwareFile::LoadResult::Rejected)
        throw Failure(ExitFile, QStringLiteral("%1: %2").arg(fileName, quvflash::FirmwareFile::invalidFileText()));
    if (loaded.kind == quvflash::FirmwareFile::LoadResult::ReadFailed)
        throw Failure(ExitFile, QStringLiteral("%1: %2").arg(fileName, loaded.errorText));

    std::vector<DeviceAddress> doubled;
    std::vector<SearchAnswer> answers;
    std::optional<NamedUnits> named;
    if (all) {
        devices = foundDevices(context, options, devicelink::Discovery::For::Update, &answers);
        doubled = takeDoubled(devices, answers, console, false);
    } else {
        named = NamedUnits::find(context, options, devicelink::Discovery::For::Update, devices);
        if (!args.has(QStringLiteral("force")))
            doubled = takeDoubled(devices, named->answers(), console, true);
    }
    // Many at once: one link per address, so a device named twice is updated once.
    if (parallel > 1)
        devices = withoutRepeats(devices);
    const bool drawProgress = console.progress && !args.has(QStringLiteral("no-progress"));

    // How the progress shows: one device after the other draws one bar and ends it with
    // its line; many at once on a terminal that takes escape codes share a board and leave
    // their lines to the table. Elsewhere each writes its line as it ends; on a terminal
    // without escape codes (an old Windows console) above the one bar, which shows the
    // device heard from last.
    std::optional<ProgressBoard> board;
    if (parallel > 1 && drawProgress && console.escapes)
        board.emplace(console.err);
    qsizetype barDrawn = 0;
    const auto wipeBar = [&] {
        if (barDrawn > 0) {
            console.err << QLatin1Char('\r') << QString(barDrawn, QLatin1Char(' ')) << QLatin1Char('\r');
            console.err.flush();
            barDrawn = 0;
        }
    };
    const auto writeLine = [&](const QString &line) {
        wipeBar();
        if (board)
            return;
        console.out << line;
        console.out.flush();
    };

    std::vector<std::unique_ptr<FlashJob>> jobs;
    std::vector<DeviceJob *> batchJobs;
    for (size_t i = 0; i < devices.size(); ++i) {
        jobs.push_back(std::make_unique<FlashJob>(devices[i], firmware, retries));
        FlashJob *job = jobs.back().get();
        job->setSilenceNote(named ? named->silenceNote(devices[i].address)
                                  : silenceNoteFor(answers, devices[i].address));
        batchJobs.push_back(job);
        QObject::connect(job, &FlashJob::progress, [&, i, job](int acknowledged, int count) {
            if (board) {
                const QString label = job->tries() > 1 ? QStringLiteral("%1 (Versuch %2)").arg(job->device().text).arg(job->tries())
                                                       : job->device().text;
                board->set(i, label, acknowledged, count);
            } else if (drawProgress) {
                const QString bar = progressBar(job->device().text, acknowledged, count);
                barDrawn = bar.size();
                console.err << bar;
                console.err.flush();
            }
        });
        QObject::connect(job, &FlashJob::tryFailed, [&, job](const QString &text, qint64 elapsedMs) {
            writeLine(flashLine(*job, false, text, elapsedMs, retries));
        });
        QObject::connect(job, &DeviceJob::finished, [&, i, job] {
            if (board)
                board->remove(i);
            const DeviceJob::Result &r = job->result();
            writeLine(flashLine(*job, r.ok(), r.text, retries > 0 ? job->tryElapsedMs() : r.elapsedMs, retries));
        });
    }
    JobBatch batch(options, parallel);
    openBatch(batch);
    runInterruptible(batch, batchJobs);
    board.reset();

    QStringList failed;
    for (const auto &job : jobs)
        if (!job->result().ok())
            failed << job->device().address.toString();
    for (const DeviceAddress &device : doubled)
        failed << device.address.toString();
    // One device after the other has had its lines; an address left alone needs the table.
    if (parallel > 1 || retries > 0 || !doubled.empty())
        flashTable(console, jobs, retries, doubled);
    batchSummary(console, qsizetype(devices.size() + doubled.size()), failed.size(), QStringLiteral("aktualisiert"));
    console.out << parallelAdvice(batchJobs, parallel);
    if (!failed.isEmpty())
        console.out << failed.join(QLatin1Char(' ')) << QLatin1Char('\n');
    return failed.isEmpty() ? ExitOk : ExitDevice;
}

} // namespace

Command flashCommand()
{
    return {QStringLiteral("flash"),
            {QStringLiteral("FIRMWARE.fir ADRESSE..."), QStringLiteral("FIRMWARE.fir --all")},
            QStringLiteral("Prüft eine Firmwaredatei wie das Update-Programm und überträgt sie an ein Gerät nach dem "
                           "anderen, an mehrere zugleich oder an alle, die die Suche findet."),
            QStringLiteral("quvctl flash neu.fir --all --parallel 4"),
            QList<OptionRow>{
                parallelRow(QStringLiteral("bis zu N Geräte zugleich (1 bis %1)")),
                {{QStringLiteral("retries")}, QStringLiteral("N"),
                 QStringLiteral("Versuche nach dem ersten je Gerät, das während der Übertragung verstummt (0 bis %1)")
                     .arg(kMaxRetries),
                 0},
                {{QStringLiteral("all")}, QString(),
                 QStringLiteral("statt ADRESSE...: alle Geräte, die auf die Suche des Update-Programms "
                                "(\"UPD_SEARCH_REQUEST\") antworten, gesucht über jeden Netzwerkadapter wie bei "
                                "\"quvctl search\"")},
                timeoutRow(QStringLiteral("Wartezeit ohne Datagramm, auch für die Suche"), devicelink::kUpdateGateMs),
                {{QStringLiteral("no-progress")}, QString(), QStringLiteral("keinen Fortschrittsbalken zeigen")}}
                + searchRows(QStringLiteral("Mit --all"))
                + QList<OptionRow>{[] {
                      OptionRow force = forceRow();
                      force.heading = QStringLiteral("Mit ADRESSE...");
                      return force;
                  }()}
                + testPortRows(devicelink::kDevicePort),
            details(),
            ReachesFiles | ReachesDevices,
            QString(),
            flash};
}

} // namespace quvctl
