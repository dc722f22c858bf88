#pragma once

#include "terrava/site/BackupManifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <functional>
#include <vector>

namespace site {

// A backup folder, as backup writes it and restore, diff and check read it: manifest.json
// and one file per unit, each directly in the folder. Only regular files are read or
// written; a symbolic link, a folder, a FIFO or a device under one of these names is
// refused with a line naming it, without blocking on it and without writing through it.
// A file's size is checked before it is read.
//
// A backup replaces the units' files so that, whenever it is cut off, the folder holds for
// every unit a file its manifest entry describes: the new files are written beside the old
// ones, the manifest then names both versions of each, the new files are renamed over the
// old ones, and the manifest then names the new versions alone: two manifest writes a run,
// however many units. Readers take a file that matches either version an entry names.
//
// Errors are FolderError, with a German text naming the file. Not thread-safe: a
// backup drives one object from one thread at a time.
class BackupFolder {
public:
    // The largest manifest and unit file read; anything larger is refused unread.
    static constexpr qint64 kMaxManifestBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxUnitFileBytes = 64 * 1024;

    explicit BackupFolder(const QString &path);

    QString path() const { return m_dir.path(); }
    QString manifestPath() const;

    // Why NAME may not be a file of a backup folder (a path, "..", a device name of
    // Windows, another ending than .quv), or empty.
    static QString nameProblem(const QString &name);
    // What the folder holds under NAME when it is not a regular file ("ein symbolischer
    // Verweis", "ein Verzeichnis", ...); empty for a regular file or nothing.
    QString kindProblem(const QString &name) const;

    bool hasManifest() const;
    // The manifest's entries, read strictly: an address in dotted-quad form, a file name by
    // nameProblem(), no two entries naming one address or one file.
    std::vector<ManifestEntry> readManifest() const;

    // A regular file of the folder of at most maxBytes, read without blocking.
    QByteArray readFile(const QString &name, qint64 maxBytes) const;
    // The file of a restorable entry, when its size and SHA-256 are those of a version the
    // entry names; otherwise a failure naming the file.
    QByteArray readUnitFile(const ManifestEntry &entry) const;

    // --- Writing a backup. ---

    // Checks that the manifest may be written (nothing or a regular file) and reads the
    // previous manifest; its entries are kept until this run replaces them.
    void startBackup();
    const std::vector<ManifestEntry> &entries() const { return m_entries; }

    // Writes a unit's new file beside its old one (ADDRESS.quv.neu), synced and read back;
    // the old file and the manifest stay as they are until finishBackup(). `unit` carries
    // the unit's identity (address, texts); its version fields are set here. Empty text when
    // written, otherwise why not.
    QString stageUnit(const ManifestEntry &unit, const QByteArray &bytes, const QDateTime &time);

    // The end of a run. The manifest first names both versions of every staged unit, each
    // new file then takes its old one's place, and the manifest then names the new versions
    // alone. Every unit of the run that was not staged keeps its previous version, marked
    // "diesmal nicht erreicht: WHY" with the run's time, or is entered as failed; a unit of
    // the previous manifest that the run did not see keeps its entry, marked with
    // `unseenReason`. Gives the staged units whose file could not take its place (each
    // keeps its previous version); a FolderError when the manifest cannot be written.
    struct UnitError {
        QHostAddress address;
        QString text;
    };
    std::vector<UnitError> finishBackup(const std::vector<ManifestEntry> &outcomes, const QString &unseenReason,
                                        const QDateTime &time);

    // Called after each step of a write, with its name; a test ends the program there.
    using StepHook = std::function<void(const QString &step)>;
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

private:
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    void step(const QString &what) const;
    void writeTemporary(const QString &name, const QByteArray &bytes) const;
    void putInPlace(const QString &temporary, const QString &name) const;
    void replaceFile(const QString &name, const QByteArray &bytes) const;
    void writeManifest() const;
    // An entry naming a pending version names the one its file holds, or stays as it is
    // when the file is neither.
    void settle(ManifestEntry &entry) const;
    ManifestEntry *entryFor(const QHostAddress &address);

    QDir m_dir;
    std::vector<ManifestEntry> m_entries;
    struct Staged {
        ManifestEntry unit;
        ManifestEntry::Version version;
    };
    std::vector<Staged> m_staged; // written beside the old files, in the order staged
    StepHook m_stepHook;
};

// "diesmal nicht erreicht: WHY".
QString notReachedText(const QString &why);
// "04.01.2027 01:23": when a version was saved, as the user's clock shows it.
QString savedAtText(const QDateTime &time);

} // namespace site
