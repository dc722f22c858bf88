// quvctl restore: every ADDRESS.quv of a folder to the device of that address, by the
// rules of put.
#include "common/DottedQuad.h"
#include "quvctl/Files.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/jobs/JobBatch.h"
#include "quvctl/jobs/UploadJob.h"
#include "terrava/core/WindowValues.h"

#include <QDir>
#include <memory>

namespace quvctl {

namespace {

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl restore VERZEICHNIS [--verify] [--change-ip] [--parallel N] [--timeout MS]\n"
        "\n"
        "Sendet jede Datei ADRESSE.quv des Verzeichnisses an das Gerät mit dieser Adresse, nach\n"
        "den Regeln von \"quvctl put\": gesendet wird die Konfiguration, wie das Fenster sie aus\n"
        "der Datei schreibt. Ein Gerät, das scheitert, scheitert allein.\n"
        "\n"
        "  --verify               danach die Konfiguration jedes Geräts wieder laden und vergleichen\n"
        "  --change-ip            bestätigt die Frage \"IP-Adresse verändern?\" für jedes Gerät;\n"
        "                         ohne diese Option erhält ein Gerät nichts, dessen Datei bei\n"
        "                         ausgeschaltetem DHCP eine andere IP-Adresse setzt\n"
        "  --parallel N           bis zu N Geräte zugleich (1 bis 32, Vorgabe 1)\n"
        "  --timeout MS           Wartezeit ohne Datagramm je Schritt (Vorgabe 2000)\n"
        "\n")
        + testOptionsHelp() + QLatin1Char('\n') + exitCodesHelp();
}

int restore(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 1, 1, QStringLiteral("quvctl restore VERZEICHNIS [--verify] [--change-ip] [--parallel N]"));
    const QDir dir(args.positionals()[0]);
    if (!dir.exists())
        throw Failure(ExitFile, QStringLiteral("%1: kein Verzeichnis").arg(args.positionals()[0]));
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);
    const int parallel = parallelOption(args);
    const bool verify = args.has(QStringLiteral("verify"));
    const bool changeIp = args.has(QStringLiteral("change-ip"));

    // Every ADDRESS.quv of the folder, each read and checked before anything is sent, and
    // sent as the window uploads it after opening the file.
    std::vector<std::unique_ptr<UploadJob>> jobs;
    std::vector<QString> files;
    for (const QString &file : dir.entryList({QStringLiteral("*.quv")}, QDir::Files, QDir::Name)) {
        const QString base = file.chopped(4);
        if (!quv::parseDottedQuad(base)) {
            note(console, QStringLiteral("%1 übergangen: der Name ist keine Adresse").arg(file));
            continue;
        }
        const terrava::ConfigImage fileImage = readConfigFile(dir.filePath(file));
        const terrava::WindowValues fields = terrava::throughFields(terrava::decodeImage(fileImage));
        jobs.push_back(std::make_unique<UploadJob>(parseDeviceAddress(base), terrava::encodeImage(fields), fields,
                                                   changeIp, verify));
        files.push_back(file);
    }
    if (jobs.empty())
        throw Failure(ExitFile, QStringLiteral("%1: keine Datei ADRESSE.quv").arg(dir.path()));

    std::vector<DeviceJob *> batchJobs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        UploadJob *job = jobs[i].get();
        batchJobs.push_back(job);
        QObject::connect(job, &DeviceJob::finished, [&, i, job] {
            QString text = job->result().text;
            if (job->result().ok)
                text = verify ? QStringLiteral("Konfiguration aus %1 gesendet, Prüfung bestanden").arg(files[i])
                              : QStringLiteral("Konfiguration aus %1 gesendet").arg(files[i]);
            else if (job->ipChangeRefused())
                text = QStringLiteral("IP-Adresse verändern? Die Konfiguration setzt %1 (DHCP aus); mit "
                                      "--change-ip bestätigen; es wurde nichts gesendet.")
                           .arg(job->fields().ipAddress);
            console.out << QStringLiteral("%1  %2\n").arg(job->device().text, text);
            console.out.flush();
        });
    }
    JobBatch batch(options, parallel);
    batch.open();
    batch.run(batchJobs);

    const auto failed = std::count_if(jobs.begin(), jobs.end(), [](const auto &job) { return !job->result().ok; });
    batchSummary(console, qsizetype(jobs.size()), failed, QStringLiteral("wiederhergestellt"));
    return failed == 0 ? ExitOk : ExitDevice;
}

} // namespace

Command restoreCommand()
{
    return {QStringLiteral("restore"), help(),
            linkOptionList()
                + QList<QCommandLineOption>{valueOption({QStringLiteral("parallel")}),
                                            flagOption({QStringLiteral("verify")}),
                                            flagOption({QStringLiteral("change-ip")})},
            restore};
}

} // namespace quvctl
