#pragma once

#include "devicelink/SearchAnswer.h"
#include "devicelink/jobs/DeviceAddress.h"
#include "devicelink/jobs/LinkOptions.h"
#include "terrava/site/BackupFolder.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace devicelink {
class DeviceJob;
class JobBatch;
}

namespace site {

// The backup of a site into a folder, as quvctl and the configuration window make it: the
// configuration of every unit a search found downloaded (up to a number at once), each
// saved in a file of its own beside the exchanges, and the manifest naming them with the
// identity each answer showed. A unit that several answer under is not asked (its file
// could later go back to the other one); a unit of the previous backup that did not answer
// the search keeps its file and counts as not saved. A unit that fails keeps its earlier
// file, which its result names.
//
// Each unit's result comes by signal as soon as it is known: the downloads' in the order
// they end, then the units of the previous backup not seen, then the files that could not
// be put in place. The caller shows them (quvctl prints a line each).
class SiteBackup : public QObject {
    Q_OBJECT
public:
    struct UnitResult {
        QHostAddress address;
        QString addressText; // as the device list shows it ("192.168.001.250")
        bool ok = false;
        QString text; // "gesichert in 192.168.1.250.quv", or why not
    };

    // The folder is checked and its previous manifest read, before the search sends
    // anything: a FolderError otherwise.
    SiteBackup(const QString &folder, const devicelink::LinkOptions &options, int parallel, QObject *parent = nullptr);
    ~SiteBackup() override;

    // For the tests of a backup cut off (see BackupFolder::setStepHook).
    void setStepHook(BackupFolder::StepHook hook);

    // Backs up the devices the search found, in its order, with its answers, and returns
    // when the manifest is written (an event loop of its own, as devicelink::JobBatch::run).
    // A FolderError when the manifest cannot be written; the port taken is the batch's
    // quv::Error.
    void run(const std::vector<devicelink::SearchAnswer> &answers, const std::vector<devicelink::DeviceAddress> &devices);
    // Ends the downloads under way (see JobBatch::cancel): the units not saved keep their
    // earlier files, and the manifest is still written.
    void cancel();

    qsizetype total() const { return m_total; }
    qsizetype failed() const { return m_failed; }
    // The download jobs of the run, for what a caller says about them afterwards.
    const std::vector<devicelink::DeviceJob *> &jobs() const { return m_batchJobs; }

Q_SIGNALS:
    // Several units answer under the address: the warning to show; it gets nothing.
    void doubledAddress(const QString &warning);
    void unitDone(const site::SiteBackup::UnitResult &result);

private:
    void report(size_t i, bool ok, const QString &text);

    std::shared_ptr<BackupFolder> m_folder;
    std::vector<devicelink::DeviceAddress> m_devices;
    devicelink::LinkOptions m_options;
    int m_parallel;
    std::vector<ManifestEntry> m_previous;
    std::vector<ManifestEntry> m_entries;
    std::vector<std::unique_ptr<devicelink::DeviceJob>> m_jobs;
    std::vector<devicelink::DeviceJob *> m_batchJobs;
    devicelink::JobBatch *m_batch = nullptr; // while the downloads run
    bool m_cancelled = false;
    qsizetype m_total = 0;
    qsizetype m_failed = 0;
};

} // namespace site
