#pragma once

#include "devicelink/SearchAnswer.h"
#include "devicelink/jobs/DeviceAddress.h"
#include "devicelink/jobs/LinkOptions.h"
#include "terrava/site/BackupManifest.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace devicelink {
class DeviceJob;
class JobBatch;
} // namespace devicelink

namespace site {

// The restore of a site from a backup folder: each unit's file back to the unit that
// answers at its address, once the search shows it is the unit that was saved
// (checkAnswer). Every file is read and checked before anything is sent; a file that
// cannot be used fails its unit alone. A preview (dry run) downloads each unit's present
// configuration instead and names the fields the file would change, also for a unit
// refused as another unit; nothing is sent then. quvctl restore and the configuration
// window both run it; each says in its own words what a refusal needs.
class SiteRestore {
public:
    // One unit to restore: its file and, with a manifest, what the backup saw of it.
    struct Unit {
        devicelink::DeviceAddress device;
        QString file;
        std::optional<ManifestEntry> entry;
        terrava::WindowValues fields;
        terrava::ConfigImage image; // as the window writes it after opening the file
        QString failure;            // the file cannot be used: the unit fails alone
    };

    // What became of a unit, as it is known; a unit may have several (its notes first).
    struct Report {
        enum class Kind {
            Note,      // renamed, new firmware: does not block
            Forced,    // refused, but the person chose to send anyway; text: the refusal
            Refused,   // nothing sent; text ends "; nichts gesendet"
            Failed,    // the file, the download or the upload failed
            Changes,   // preview: text "FILE würde ändern:" or "FILE: keine Änderung", the fields in changes
            Sent,      // "Konfiguration aus FILE gesendet[, Prüfung bestanden]"
        };
        Kind kind = Kind::Note;
        QHostAddress address;
        QString text;
        bool anotherUnit = false;    // Refused: a question of who it is (forcing overrides it)
        bool refused = false;        // Changes: of a unit refused
        QStringList changes;         // Changes: "Caption: now → file"
        QString ipChangeRefused;     // Failed: the address the file sets, when that needed a confirmation
    };

    struct Hooks {
        std::function<void(const Report &)> report;
        std::function<void(const QString &)> note;     // about the folder: entries left aside
        std::function<void(const QString &)> warning;  // several units at one address
        // Binds the batch's port; raises quv::Error (the default: JobBatch::open()).
        std::function<void(devicelink::JobBatch &)> open;
    };

    struct Options {
        bool dryRun = false;
        bool verify = false;
        bool changeIp = false;
        std::vector<QHostAddress> forced; // sent even when the check refuses them
    };

    struct Summary {
        qsizetype total = 0;
        qsizetype failed = 0;
        bool cancelled = false;
    };

    // dir: the backup folder itself (resolveBackupFolder has been applied).
    SiteRestore(const QString &dir, devicelink::LinkOptions options, int parallel);
    ~SiteRestore();
    SiteRestore(const SiteRestore &) = delete;
    SiteRestore &operator=(const SiteRestore &) = delete;

    bool hasManifest() const;
    // "DIR/manifest.json fehlt: ohne Manifest lässt sich kein Gerät prüfen".
    QString missingManifestText() const;
    // Reads the units: with a manifest its restorable entries (a failed entry and a file it
    // does not name are told through hooks.note); withoutManifest, every ADDRESS.quv. A
    // FolderError, ending "; nichts gesendet" where that helps, when the folder cannot be
    // used or holds nothing to restore.
    void read(bool withoutManifest, const Hooks &hooks);
    const std::vector<Unit> &units() const { return m_units; }

    // Checks each unit against the search's answers and sends (or previews); returns when
    // every unit has its reports.
    Summary run(const std::vector<devicelink::SearchAnswer> &answers, const Options &options, const Hooks &hooks);
    // From a handler while run() runs: the running exchanges end, nothing more is sent.
    void cancel();
    std::vector<devicelink::DeviceJob *> jobs() const;

private:
    QString m_dir;
    devicelink::LinkOptions m_options;
    int m_parallel;
    std::vector<Unit> m_units;
    std::vector<std::unique_ptr<devicelink::DeviceJob>> m_jobs;
    devicelink::JobBatch *m_batch = nullptr;
    bool m_cancelled = false;
};

} // namespace site
