#include "site/SiteBackup.h"

#include "common/DottedQuad.h"
#include "devicelink/SearchNotes.h"
#include "devicelink/jobs/JobBatch.h"
#include "site/BackgroundWriter.h"
#include "site/BackupRuns.h"
#include "site/FolderError.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/DownloadJob.h"

#include <QDir>
#include <algorithm>

namespace site {

using devicelink::DeviceAddress;
using devicelink::DeviceJob;
using devicelink::SearchAnswer;
using terrava::DownloadJob;

SiteBackup::SiteBackup(const QString &runDir, devicelink::LinkOptions options, int parallel)
    : m_folder(std::make_shared<BackupFolder>(runDir)), m_options(std::move(options)), m_parallel(parallel)
{
}

SiteBackup::~SiteBackup() = default;

void SiteBackup::setStepHook(BackupFolder::StepHook hook)
{
    m_folder->setStepHook(std::move(hook));
}

void SiteBackup::start()
{
    m_folder->startBackup();
}

std::vector<DeviceJob *> SiteBackup::jobs() const
{
    std::vector<DeviceJob *> jobs;
    for (const auto &job : m_jobs)
        jobs.push_back(job.get());
    return jobs;
}

void SiteBackup::cancel()
{
    m_cancelled = true;
    if (m_batch)
        m_batch->cancel();
}

SiteBackup::Summary SiteBackup::run(const std::vector<DeviceAddress> &devices, const std::vector<SearchAnswer> &answers,
                                    const Hooks &hooks)
{
    const std::shared_ptr<BackupFolder> folder = m_folder;
    const std::vector<ManifestEntry> previous = folder->entries();
    const auto previousFor = [&previous](const QHostAddress &address) -> const ManifestEntry * {
        const auto it = std::find_if(previous.begin(), previous.end(),
                                     [&](const ManifestEntry &e) { return e.address == address && e.ok; });
        return it == previous.end() ? nullptr : &*it;
    };

    // Every unit of this run, in the order of the search, with its outcome.
    std::vector<ManifestEntry> entries(devices.size());
    std::vector<bool> told(devices.size(), false);
    const auto report = [&](size_t i, bool ok, const QString &text) {
        entries[i].ok = ok;
        told[i] = true;
        QString line = text;
        if (!ok) {
            entries[i].error = text;
            if (const ManifestEntry *kept = previousFor(devices[i].address))
                line += QStringLiteral("; die Sicherung vom %1 bleibt").arg(savedAtText(kept->time));
        }
        if (hooks.outcome)
            hooks.outcome({devices[i].address, devices[i].text, ok, line});
    };
    // The files are written beside the exchanges: the next device's download does not wait
    // for the disk. A device's outcome comes once its file is written and read back.
    BackgroundWriter writer;
    m_jobs.clear();
    std::vector<DeviceJob *> batchJobs;
    std::vector<size_t> jobUnit;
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
            if (hooks.warning)
                hooks.warning(devicelink::doubledAddressWarning(answer->unitsAtAddress, devices[i].address));
            doubled.push_back(i);
            continue;
        }
        m_jobs.push_back(std::make_unique<DownloadJob>(devices[i]));
        auto *job = static_cast<DownloadJob *>(m_jobs.back().get());
        job->setSilenceNote(devicelink::silenceNoteFor(answers, devices[i].address));
        job->setStatedAddressRequired(true);
        batchJobs.push_back(job);
        jobUnit.push_back(i);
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
    if (!batchJobs.empty() && !m_cancelled) {
        devicelink::JobBatch batch(m_options, m_parallel);
        if (hooks.open)
            hooks.open(batch);
        else
            batch.open();
        m_batch = &batch;
        batch.run(batchJobs);
        m_batch = nullptr;
    }
    writer.waitForAll();
    // A unit a cancelled run did not ask keeps its earlier file as one that was not reached.
    for (size_t j = 0; j < batchJobs.size(); ++j)
        if (!told[jobUnit[j]])
            report(jobUnit[j], false, QStringLiteral("abgebrochen"));

    // A unit of the previous backup that did not answer this search keeps its file and
    // entry, and counts as not saved.
    const QString unseen = QStringLiteral("hat auf die Suche nicht geantwortet");
    Summary summary;
    summary.cancelled = m_cancelled;
    summary.total = qsizetype(devices.size());
    summary.failed = std::count_if(entries.begin(), entries.end(), [](const ManifestEntry &e) { return !e.ok; });
    for (const ManifestEntry &e : previous) {
        if (!e.ok || std::any_of(devices.begin(), devices.end(), [&](const DeviceAddress &d) { return d.address == e.address; }))
            continue;
        if (hooks.outcome)
            hooks.outcome({e.address, quv::dottedQuadText(e.address), false,
                           QStringLiteral("%1; die Sicherung vom %2 bleibt").arg(notReachedText(unseen), savedAtText(e.time))});
        ++summary.total;
        ++summary.failed;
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
        throw FolderError(manifestError);
    for (const BackupFolder::UnitError &e : *notPlaced) {
        if (hooks.outcome)
            hooks.outcome({e.address, quv::dottedQuadText(e.address), false, e.text});
        ++summary.failed;
    }
    return summary;
}

QString nextRunFolder(const QString &dir, const QDateTime &now)
{
    if (!QDir().mkpath(dir))
        throw FolderError(QStringLiteral("%1: Verzeichnis lässt sich nicht anlegen").arg(dir));
    return backupRuns(dir).isEmpty() ? dir : createRunFolder(dir, now);
}

} // namespace site
