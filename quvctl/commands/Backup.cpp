// quvctl backup: the configuration of every device a search finds, one file each, and a
// manifest naming them.
#include "quvctl/BackgroundWriter.h"
#include "quvctl/Files.h"
#include "quvctl/SiteSearch.h"
#include "quvctl/commands/CommandTable.h"
#include "quvctl/jobs/DownloadJob.h"
#include "quvctl/jobs/JobBatch.h"
#include "terrava/core/ConfigExchange.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <memory>

namespace quvctl {

namespace {

QString help()
{
    return QStringLiteral(
        "Aufruf: quvctl backup VERZEICHNIS [--all-interfaces] [--parallel N] [--timeout MS]\n"
        "\n"
        "Sucht die Geräte wie \"quvctl search\" und lädt die Konfiguration jedes gefundenen Geräts\n"
        "in VERZEICHNIS/ADRESSE.quv (die Adresse ohne führende Nullen, z. B. 192.168.1.250.quv).\n"
        "VERZEICHNIS/manifest.json nennt je Gerät Adresse, die beiden Texte seiner Suchantwort,\n"
        "Datei, Größe, SHA-256 und Zeit (UTC); ein Gerät, das nicht antwortet, steht dort als\n"
        "\"failed\" mit dem Grund, die übrigen werden trotzdem gesichert. Jede Datei wird erst\n"
        "ersetzt, wenn sie vollständig geschrieben ist.\n"
        "\n"
        "  --parallel N           bis zu N Geräte zugleich (1 bis 32, Vorgabe 1)\n"
        "  --all-interfaces       die Suche auch an die Broadcast-Adresse jeder aktiven IPv4-\n"
        "                         Schnittstelle senden\n"
        "  --timeout MS           Wartezeit ohne Datagramm, für die Suche und je Gerät\n"
        "                         (Vorgabe 2000)\n"
        "\n")
        + testOptionsHelp() + QLatin1Char('\n') + exitCodesHelp();
}

// The file a device's configuration is kept in: its address in plain dotted form.
QString backupFileName(const DeviceAddress &device)
{
    return device.address.toString() + QStringLiteral(".quv");
}

// One device's outcome: its configuration and when it came, or why not.
struct Saved {
    bool ok = false;
    QString text;
    QByteArray bytes;
    QDateTime time;
};

// manifest.json: every device with the texts of its search answer and its file or error.
QByteArray manifest(const std::vector<DeviceAddress> &devices, const std::vector<Saved> &saved,
                    const std::vector<SearchAnswer> &answers)
{
    QJsonArray list;
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto answer = std::find_if(answers.begin(), answers.end(),
                                         [&](const SearchAnswer &a) { return a.address == devices[i].address; });
        const bool answered = answer != answers.end();
        QJsonObject o{{QStringLiteral("address"), devices[i].address.toString()},
                      {QStringLiteral("text1"), answered ? answer->text1 : QString()},
                      {QStringLiteral("text2"), answered ? answer->text2 : QString()},
                      {QStringLiteral("result"), saved[i].ok ? QStringLiteral("ok") : QStringLiteral("failed")}};
        if (saved[i].ok) {
            o.insert(QStringLiteral("file"), backupFileName(devices[i]));
            o.insert(QStringLiteral("size"), saved[i].bytes.size());
            o.insert(QStringLiteral("sha256"),
                     QString::fromLatin1(QCryptographicHash::hash(saved[i].bytes, QCryptographicHash::Sha256).toHex()));
            o.insert(QStringLiteral("time"), saved[i].time.toString(Qt::ISODateWithMs));
        } else {
            o.insert(QStringLiteral("error"), saved[i].text);
        }
        list.append(o);
    }
    const QJsonObject manifest{{QStringLiteral("format"), QStringLiteral("Quv4-Sicherung")},
                               {QStringLiteral("version"), 1},
                               {QStringLiteral("devices"), list}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

int backup(const CommandContext &context)
{
    const CommandArguments &args = context.args;
    Console &console = context.console;
    requirePositionals(args, 1, 1, QStringLiteral("quvctl backup VERZEICHNIS [--all-interfaces] [--parallel N]"));
    const QString dirName = args.positionals()[0];
    const LinkOptions options = linkOptions(args, kConfigIntervalMs);
    const int parallel = parallelOption(args);
    if (!QDir().mkpath(dirName))
        throw Failure(ExitFile, QStringLiteral("%1: Verzeichnis lässt sich nicht anlegen").arg(dirName));
    const QDir dir(dirName);

    std::vector<SearchAnswer> answers;
    const std::vector<DeviceAddress> devices =
        foundDevices(context, options, devicelink::Discovery::For::Configuration, &answers);

    std::vector<Saved> saved(devices.size());
    const auto report = [&](size_t i, bool ok, const QString &text) {
        saved[i].ok = ok;
        saved[i].text = text;
        console.out << QStringLiteral("%1  %2\n").arg(devices[i].text, text);
        console.out.flush();
    };
    // The files are written beside the exchanges: the next device's download does not wait
    // for the disk. A device's line comes once its file is written.
    BackgroundWriter writer;
    std::vector<std::unique_ptr<DownloadJob>> jobs;
    std::vector<DeviceJob *> batchJobs;
    for (size_t i = 0; i < devices.size(); ++i) {
        jobs.push_back(std::make_unique<DownloadJob>(devices[i]));
        DownloadJob *job = jobs.back().get();
        batchJobs.push_back(job);
        QObject::connect(job, &DeviceJob::finished, [&, i, job] {
            if (!job->result().ok) {
                report(i, false, job->result().text);
                return;
            }
            saved[i].bytes = job->image().toByteArray();
            saved[i].time = QDateTime::currentDateTimeUtc();
            const QString file = backupFileName(devices[i]);
            QString text = QStringLiteral("gesichert in %1").arg(file);
            if (job->replyLength() < terrava::ConfigExchange::kFullReplyLength)
                text += QStringLiteral(" (die Antwort hatte nur %1 Bytes; die fehlenden sind 0)").arg(job->replyLength());
            writer.write(dir.filePath(file), saved[i].bytes, [&report, i, text](const QString &error) {
                report(i, error.isEmpty(), error.isEmpty() ? text : error);
            });
        });
    }
    JobBatch batch(options, parallel);
    batch.open();
    batch.run(batchJobs);
    writer.waitForAll();

    writeFile(dir.filePath(QStringLiteral("manifest.json")), manifest(devices, saved, answers));
    const auto failed = std::count_if(saved.begin(), saved.end(), [](const Saved &s) { return !s.ok; });
    batchSummary(console, qsizetype(devices.size()), failed, QStringLiteral("gesichert"));
    return failed == 0 ? ExitOk : ExitDevice;
}

} // namespace

Command backupCommand()
{
    return {QStringLiteral("backup"), help(),
            linkOptionList()
                + QList<QCommandLineOption>{valueOption({QStringLiteral("parallel")}),
                                            flagOption({QStringLiteral("all-interfaces")})},
            backup};
}

} // namespace quvctl
