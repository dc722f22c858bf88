#include "terrava/site/SiteBackup.h"

#include "common/DottedQuad.h"
#include "devicelink/SearchNotes.h"
#include "devicelink/jobs/JobBatch.h"
#include "terrava/site/BackgroundWriter.h"
#include "terrava/site/FolderError.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/DownloadJob.h"

#include <QDateTime>
#include <algorithm>

namespace site {

SiteBackup::SiteBackup(const QString &folder, const devicelink::LinkOptions &options, int parallel, QObject *parent)
    : QObject(parent), m_folder(std::make_shared<BackupFolder>(folder)), m_options(options), m_parallel(parallel)
{
    m_folder->startBackup();
    m_previous = m_folder->entries();
}

SiteBackup::~SiteBackup() = default;

void SiteBackup::setStepHook(BackupFolder::StepHook hook)
{
    m_folder->setStepHook(std::move(hook));
}

void SiteBackup::cancel()
{
    m_cancelled = true;
    if (m_batch)
        m_batch->cancel();
}

void SiteBackup::report(size_t i, bool ok, const QString &text)
{
    m_entries[i].ok = ok;
    QString line = text;
    if (!ok) {
        m_entries[i].error = text;
        const auto kept = std::find_if(m_previous.begin(), m_previous.end(), [&](const ManifestEntry &e) {
            return e.address == m_devices[i].address && e.ok;
        });
        if (kept != m_previous.end())
            line += QStringLiteral("; die Sicherung vom %1 bleibt").arg(savedAtText(kept->time));
    }
    Q_EMIT unitDone({m_devices[i].address, m_devices[i].text, ok, line});
}

void SiteBackup::run(const std::vector<devicelink::SearchAnswer> &answers,
                     const std::vector<devicelink::DeviceAddress> &devices)
{
    m_devices = devices;
    // Every unit of this run, in the order of the search, with its outcome.
    m_entries.assign(devices.size(), ManifestEntry());
    // The files are written beside the exchanges: the next device's download does not wait
    // for the disk. A device's result comes once its file is written and read back.
    BackgroundWriter writer;
    // The jobs' handlers hold this call's writer: they leave the jobs with this call.
    QObject handlers;
    std::vector<size_t> doubled;
    for (size_t i = 0; i < devices.size(); ++i) {
        ManifestEntry &entry = m_entries[i];
        entry.address = devices[i].address;
        const auto answer = std::find_if(answers.begin(), answers.end(), [&](const devicelink::SearchAnswer &a) {
            return a.address == devices[i].address;
        });
        if (answer != answers.end())
            static_cast<devicelink::UnitIdentity &>(entry) = *answer;
        // Where several units answer, a download reaches one of them, and which one is
        // chance: such a file could later go back to the other.
        if (answer != answers.end() && answer->unitsAtAddress > 1) {
            Q_EMIT doubledAddress(devicelink::doubledAddressWarning(answer->unitsAtAddress, devices[i].address));
            doubled.push_back(i);
            continue;
        }
        m_jobs.push_back(std::make_unique<terrava::DownloadJob>(devices[i]));
        auto *job = static_cast<terrava::DownloadJob *>(m_jobs.back().get());
        job->setSilenceNote(devicelink::silenceNoteFor(answers, devices[i].address));
        job->setStatedAddressRequired(true);
        m_batchJobs.push_back(job);
        connect(job, &devicelink::DeviceJob::finished, &handlers, [this, &writer, i, job] {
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
            const QString text = QStringLiteral("gesichert in %1").arg(backupFileName(m_devices[i].address));
            writer.run([folder = m_folder, unit = m_entries[i], bytes,
                        time = QDateTime::currentDateTimeUtc()] { return folder->stageUnit(unit, bytes, time); },
                       [this, i, text](const QString &error) {
                           report(i, error.isEmpty(), error.isEmpty() ? text : error);
                       });
        });
    }
    for (size_t i : doubled)
        report(i, false, QStringLiteral("mehrere Geräte unter dieser Adresse"));
    if (!m_batchJobs.empty()) {
        devicelink::JobBatch batch(m_options, m_parallel);
        batch.open();
        m_batch = &batch;
        if (m_cancelled)
            for (devicelink::DeviceJob *job : m_batchJobs)
                job->cancel();
        else
            batch.run(m_batchJobs);
        m_batch = nullptr;
    }
    writer.waitForAll();

    // A unit of the previous backup that did not answer this search keeps its file and
    // entry, and counts as not saved.
    const QString unseen = QStringLiteral("hat auf die Suche nicht geantwortet");
    m_total = qsizetype(devices.size());
    m_failed = std::count_if(m_entries.begin(), m_entries.end(), [](const ManifestEntry &e) { return !e.ok; });
    for (const ManifestEntry &e : m_previous) {
        if (!e.ok || std::any_of(devices.begin(), devices.end(),
                                 [&](const devicelink::DeviceAddress &d) { return d.address == e.address; }))
            continue;
        Q_EMIT unitDone({e.address, quv::dottedQuadText(e.address), false,
                         QStringLiteral("%1; die Sicherung vom %2 bleibt").arg(notReachedText(unseen), savedAtText(e.time))});
        ++m_total;
        ++m_failed;
    }
    // Then the new files take their places, with the manifest written before and after.
    QString manifestError;
    // Shared with the work: a write stuck in the system may outlive this function.
    const auto notPlaced = std::make_shared<std::vector<BackupFolder::UnitError>>();
    const QDateTime runTime = QDateTime::currentDateTimeUtc();
    writer.run(
        [folder = m_folder, entries = m_entries, unseen, runTime, notPlaced] {
            *notPlaced = folder->finishBackup(entries, unseen, runTime);
            return QString();
        },
        [&manifestError](const QString &error) { manifestError = error; });
    writer.waitForAll();
    if (!manifestError.isEmpty())
        throw FolderError(manifestError);
    for (const BackupFolder::UnitError &e : *notPlaced) {
        Q_EMIT unitDone({e.address, quv::dottedQuadText(e.address), false, e.text});
        ++m_failed;
    }
}

} // namespace site
