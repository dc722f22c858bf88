#pragma once

#include "devicelink/SearchAnswer.h"
#include "devicelink/jobs/DeviceAddress.h"
#include "devicelink/jobs/LinkOptions.h"
#include "site/BackupFolder.h"

#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace devicelink {
class DeviceJob;
class JobBatch;
} // namespace devicelink

namespace site {

// The backup of a site: the configuration of every unit a search found, downloaded through
// a batch of jobs, each written beside its old file and put in place at the end with the
// manifest (see BackupFolder), so that a run cut off, failed or cancelled leaves every
// unit with a file its entry describes. quvctl backup and the configuration window both
// run it; each tells the outcomes in its own way.
//
// A unit under whose address several units answer is not saved ("mehrere Geräte unter
// dieser Adresse"): a download would reach one of them by chance. A reply that lacks bytes
// or whose configuration states another address (DHCP off) fails its unit, whose earlier
// file stays. A unit of the previous backup that did not answer the search keeps its file
// and entry, marked as not reached, and counts as not saved.
class SiteBackup {
public:
    // One unit's outcome, as it is known: `unit` is its line's name (the address as the
    // search listed it), `text` what happened ("gesichert in 192.168.1.250.quv", or why
    // not, with the date of the earlier file that stays).
    struct Outcome {
        QHostAddress address;
        QString unit;
        bool ok = false;
        QString text;
    };
    struct Hooks {
        std::function<void(const Outcome &)> outcome;  // each unit once
        std::function<void(const QString &)> warning;  // several units at one address
        // Binds the batch's port; raises quv::Error (the default: JobBatch::open()).
        std::function<void(devicelink::JobBatch &)> open;
    };
    struct Summary {
        qsizetype total = 0;
        qsizetype failed = 0;
        bool cancelled = false;
    };

    // runDir: the folder the run writes (a dated run's own folder for a history).
    SiteBackup(const QString &runDir, devicelink::LinkOptions options, int parallel);
    ~SiteBackup();
    SiteBackup(const SiteBackup &) = delete;
    SiteBackup &operator=(const SiteBackup &) = delete;

    void setStepHook(BackupFolder::StepHook hook);
    // Checks the folder and reads its previous manifest, before anything is sent; a
    // FolderError when it cannot be used.
    void start();
    // Downloads and saves the devices (each once, as the search found them; `answers` are
    // that search's), returns when every unit has its outcome and the manifest is written.
    // A FolderError when the manifest cannot be written; every unit has had its outcome then.
    Summary run(const std::vector<devicelink::DeviceAddress> &devices,
                const std::vector<devicelink::SearchAnswer> &answers, const Hooks &hooks);
    // From a handler while run() runs: the running downloads end, no further unit is
    // asked, and each unit not saved keeps its earlier file ("abgebrochen").
    void cancel();
    // The run's jobs, for a closing line about replies out of order.
    std::vector<devicelink::DeviceJob *> jobs() const;

private:
    std::shared_ptr<BackupFolder> m_folder;
    devicelink::LinkOptions m_options;
    int m_parallel;
    std::vector<std::unique_ptr<devicelink::DeviceJob>> m_jobs;
    devicelink::JobBatch *m_batch = nullptr; // while run() runs the batch
    bool m_cancelled = false;
};

// Where a backup into the folder goes when nobody asks for a history: a folder that holds
// dated runs already ("backup --history") takes a new run of its own beside them, any other
// the backup itself. Creates what it names; a FolderError when it cannot.
QString nextRunFolder(const QString &dir, const QDateTime &now);

} // namespace site
