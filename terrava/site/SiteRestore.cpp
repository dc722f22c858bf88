#include "terrava/site/SiteRestore.h"

#include "common/DottedQuad.h"
#include "devicelink/jobs/JobBatch.h"
#include "terrava/site/AnswerCheck.h"
#include "terrava/site/BackupFolder.h"
#include "terrava/site/FolderError.h"
#include "terrava/core/ConfigDiff.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/DownloadJob.h"
#include "terrava/core/UploadJob.h"

#include <QDir>
#include <algorithm>

namespace site {

using devicelink::DeviceAddress;
using devicelink::DeviceJob;
using devicelink::SearchAnswer;
using terrava::DownloadJob;
using terrava::UploadJob;
using Kind = SiteRestore::Report::Kind;

namespace {

QString plain(const QHostAddress &address)
{
    return address.toString();
}

// Reads a unit's file; with a manifest entry, checks it against the entry's size and hash.
void readUnitFile(SiteRestore::Unit &unit, const BackupFolder &folder)
{
    QByteArray bytes;
    try {
        bytes = unit.entry ? folder.readUnitFile(*unit.entry) : folder.readFile(unit.file, BackupFolder::kMaxUnitFileBytes);
    } catch (const FolderError &f) {
        unit.failure = f.text();
        return;
    }
    if (bytes.size() < terrava::ConfigImage::kSize) {
        unit.failure = QStringLiteral("%1: keine Konfigurationsdatei: %2 Bytes, eine Konfiguration hat %3")
                           .arg(unit.file)
                           .arg(bytes.size())
                           .arg(terrava::ConfigImage::kSize);
        return;
    }
    const terrava::WindowImage opened = terrava::windowImage(terrava::ConfigImage::fromBytes(bytes));
    unit.fields = opened.fields;
    unit.image = opened.image;
}

// The units of a folder with a manifest: its restorable entries. Failed entries and files
// the manifest does not name are told and left.
std::vector<SiteRestore::Unit> unitsFromManifest(const BackupFolder &folder, const std::function<void(const QString &)> &note)
{
    std::vector<ManifestEntry> entries;
    try {
        entries = folder.readManifest();
    } catch (const FolderError &f) {
        throw FolderError(f.text() + QStringLiteral("; nichts gesendet"));
    }
    const QDir dir(folder.path());
    std::vector<SiteRestore::Unit> units;
    QStringList named;
    for (const ManifestEntry &e : entries) {
        if (!e.restorable()) {
            note(QStringLiteral("%1: bei der Sicherung gescheitert (%2); übergangen").arg(plain(e.address), e.error));
            continue;
        }
        if (!e.missed.isEmpty())
            note(QStringLiteral("%1: Stand vom %2 (letzte Sicherung am %3: %4)")
                     .arg(plain(e.address), savedAtText(e.time), savedAtText(e.missedTime), e.missed));
        SiteRestore::Unit unit;
        unit.device = DeviceAddress::fromAddress(e.address);
        unit.file = e.file;
        unit.entry = e;
        units.push_back(unit);
        named << e.file;
    }
    for (const QString &file : dir.entryList({QStringLiteral("*.quv")}, QDir::Files, QDir::Name))
        if (!named.contains(file))
            note(QStringLiteral("%1 übergangen: nicht im Manifest").arg(file));
    return units;
}

// Without a manifest: every ADDRESS.quv, and no address named twice.
std::vector<SiteRestore::Unit> unitsFromFileNames(const BackupFolder &folder, const std::function<void(const QString &)> &note)
{
    std::vector<SiteRestore::Unit> units;
    const QDir dir(folder.path());
    for (const QString &file : dir.entryList({QStringLiteral("*.quv")}, QDir::Files | QDir::System, QDir::Name)) {
        const auto address = quv::parseDottedQuad(file.chopped(4));
        if (!address) {
            note(QStringLiteral("%1 übergangen: der Name ist keine Adresse").arg(file));
            continue;
        }
        SiteRestore::Unit unit;
        unit.device = DeviceAddress::fromAddress(*address);
        unit.file = file;
        const auto same = std::find_if(units.begin(), units.end(), [&](const SiteRestore::Unit &u) {
            return u.device.address == unit.device.address;
        });
        if (same != units.end())
            throw FolderError(QStringLiteral("%1 und %2 nennen dieselbe Adresse %3; nichts gesendet")
                                  .arg(same->file, file, plain(unit.device.address)));
        units.push_back(unit);
    }
    return units;
}

} // namespace

SiteRestore::SiteRestore(const QString &dir, devicelink::LinkOptions options, int parallel)
    : m_dir(dir), m_options(std::move(options)), m_parallel(parallel)
{
}

SiteRestore::~SiteRestore() = default;

bool SiteRestore::hasManifest() const
{
    return BackupFolder(m_dir).hasManifest();
}

QString SiteRestore::missingManifestText() const
{
    return QStringLiteral("%1 fehlt: ohne Manifest lässt sich kein Gerät prüfen")
        .arg(QDir(m_dir).filePath(QLatin1String(kManifestName)));
}

void SiteRestore::read(bool withoutManifest, const Hooks &hooks)
{
    const auto note = [&hooks](const QString &text) {
        if (hooks.note)
            hooks.note(text);
    };
    const BackupFolder folder(m_dir);
    if (folder.hasManifest())
        m_units = unitsFromManifest(folder, note);
    else if (withoutManifest)
        m_units = unitsFromFileNames(folder, note);
    else
        throw FolderError(missingManifestText() + QStringLiteral("; nichts gesendet"));
    if (m_units.empty())
        throw FolderError(QStringLiteral("%1: nichts wiederherzustellen").arg(folder.path()));
    for (Unit &unit : m_units)
        readUnitFile(unit, folder);
}

std::vector<DeviceJob *> SiteRestore::jobs() const
{
    std::vector<DeviceJob *> jobs;
    for (const auto &job : m_jobs)
        jobs.push_back(job.get());
    return jobs;
}

void SiteRestore::cancel()
{
    m_cancelled = true;
    if (m_batch)
        m_batch->cancel();
}

SiteRestore::Summary SiteRestore::run(const std::vector<SearchAnswer> &answers, const Options &options, const Hooks &hooks)
{
    // The jobs' handlers hold this call's locals: they leave the jobs with this call.
    QObject handlers;
    Summary summary;
    summary.total = qsizetype(m_units.size());
    const auto tell = [&hooks](Report report) {
        if (hooks.report)
            hooks.report(report);
    };
    const auto simple = [&](const Unit &unit, Kind kind, const QString &text) {
        Report r;
        r.kind = kind;
        r.address = unit.device.address;
        r.text = text;
        tell(r);
    };
    m_jobs.clear();
    std::vector<DeviceJob *> batchJobs;
    std::vector<const Unit *> jobUnit;
    std::vector<bool> jobRefused; // counted as failed already
    for (const Unit &unit : m_units) {
        if (!unit.failure.isEmpty()) {
            simple(unit, Kind::Failed, unit.failure + QStringLiteral("; nichts gesendet"));
            ++summary.failed;
            continue;
        }
        const AnswerCheck check = checkAnswer(unit.device.address, unit.entry ? &*unit.entry : nullptr, answers);
        if (!check.warning.isEmpty() && hooks.warning)
            hooks.warning(check.warning);
        for (const QString &change : check.notes)
            simple(unit, Kind::Note, change);
        // Refused: nothing is sent; a preview still shows what the file would change on the
        // unit that answers, when it is only a question of who it is.
        bool refused = false;
        if (!check.refusal.isEmpty()) {
            if (std::find(options.forced.begin(), options.forced.end(), unit.device.address) == options.forced.end()) {
                Report r;
                r.kind = Kind::Refused;
                r.address = unit.device.address;
                r.text = check.refusal + QStringLiteral("; nichts gesendet");
                r.anotherUnit = check.anotherUnit;
                tell(r);
                ++summary.failed;
                if (!options.dryRun || !check.anotherUnit)
                    continue;
                refused = true;
            } else {
                simple(unit, Kind::Forced, check.refusal);
            }
        }
        if (options.dryRun) {
            m_jobs.push_back(std::make_unique<DownloadJob>(unit.device));
            auto *job = static_cast<DownloadJob *>(m_jobs.back().get());
            job->setSilenceNote(devicelink::silenceNoteFor(answers, unit.device.address));
            QObject::connect(job, &DeviceJob::finished, &handlers, [&, job, refused, u = &unit] {
                // A refused unit is counted as failed already.
                if (!job->result().ok()) {
                    simple(*u, Kind::Failed, job->result().text);
                    summary.failed += refused ? 0 : 1;
                    return;
                }
                if (job->replyLength() < terrava::ConfigExchange::kFullReplyLength) {
                    simple(*u, Kind::Failed, QStringLiteral("unvollständige Antwort, %1 Bytes").arg(job->replyLength()));
                    summary.failed += refused ? 0 : 1;
                    return;
                }
                const QString mark = refused ? QStringLiteral(" (abgewiesen, nichts gesendet)") : QString();
                Report r;
                r.kind = Kind::Changes;
                r.address = u->device.address;
                r.refused = refused;
                r.changes = terrava::configurationDifferences(job->image(), u->image);
                r.text = r.changes.isEmpty() ? QStringLiteral("%1: keine Änderung%2").arg(u->file, mark)
                                             : QStringLiteral("%1 würde ändern%2:").arg(u->file, mark);
                tell(r);
            });
            batchJobs.push_back(job);
            jobUnit.push_back(&unit);
            jobRefused.push_back(refused);
            continue;
        }
        m_jobs.push_back(std::make_unique<UploadJob>(unit.device, unit.image, unit.fields, options.changeIp, options.verify));
        auto *job = static_cast<UploadJob *>(m_jobs.back().get());
        job->setSilenceNote(devicelink::silenceNoteFor(answers, unit.device.address));
        QObject::connect(job, &DeviceJob::finished, &handlers, [&, job, u = &unit] {
            Report r;
            r.address = u->device.address;
            if (job->result().ok()) {
                r.kind = Kind::Sent;
                r.text = options.verify ? QStringLiteral("Konfiguration aus %1 gesendet, Prüfung bestanden").arg(u->file)
                                        : QStringLiteral("Konfiguration aus %1 gesendet").arg(u->file);
            } else {
                r.kind = Kind::Failed;
                r.text = job->result().text;
                if (job->ipChangeRefused())
                    r.ipChangeRefused = job->fields().ipAddress;
                ++summary.failed;
            }
            tell(r);
        });
        batchJobs.push_back(job);
        jobUnit.push_back(&unit);
        jobRefused.push_back(false);
    }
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
    // A unit a cancelled run did not reach got nothing.
    for (size_t j = 0; j < batchJobs.size(); ++j) {
        if (!batchJobs[j]->isFinished()) {
            simple(*jobUnit[j], Kind::Failed, QStringLiteral("abgebrochen; nichts gesendet"));
            summary.failed += jobRefused[j] ? 0 : 1;
        }
    }
    summary.cancelled = m_cancelled;
    return summary;
}

} // namespace site
