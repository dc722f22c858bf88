#include "quvctl/BackupHistory.h"
#include "terrava/site/FolderError.h"

#include "terrava/site/BackupFolder.h"
#include "terrava/site/BackupRuns.h"
#include "quvctl/ConfigDiff.h"

#include <QDir>
#include <algorithm>
#include <optional>

namespace quvctl {

using site::BackupFolder;
using site::backupRuns;
using site::FolderError;
using site::sameUnitAcrossRuns;

namespace {

// A saved unit's configuration as the run holds it; none where it was not saved or its
// file cannot be read.
std::optional<terrava::ConfigImage> savedImage(const QDir &run, const ManifestEntry &e)
{
    if (!e.ok)
        return std::nullopt;
    try {
        const QByteArray bytes = BackupFolder(run.path()).readUnitFile(e);
        if (bytes.size() < terrava::ConfigImage::kSize)
            return std::nullopt;
        return terrava::ConfigImage::fromBytes(bytes);
    } catch (const FolderError &) {
        return std::nullopt;
    }
}

int changedFields(const QDir &earlierRun, const ManifestEntry &a, const QDir &laterRun, const ManifestEntry &b)
{
    const auto ia = savedImage(earlierRun, a);
    const auto ib = savedImage(laterRun, b);
    return ia && ib ? int(differingFields(*ia, *ib).size()) : 0;
}

} // namespace

std::vector<RunComparison> compareRuns(const QString &dir)
{
    std::vector<RunComparison> out;
    std::vector<ManifestEntry> before;
    QDir beforeDir;
    for (const QString &run : backupRuns(dir)) {
        RunComparison c;
        c.run = run;
        const QDir runDir(QDir(dir).filePath(run));
        std::vector<ManifestEntry> entries;
        const BackupFolder folder(runDir.path());
        c.hasManifest = folder.hasManifest();
        if (c.hasManifest)
            entries = folder.readManifest();
        for (const ManifestEntry &e : entries) {
            if (e.ok)
                ++c.ok;
            else
                c.failed.push_back(e);
        }
        if (!out.empty()) {
            std::vector<const ManifestEntry *> unpairedBefore;
            std::vector<bool> paired(entries.size(), false);
            for (const ManifestEntry &a : before) {
                const auto b = std::find_if(entries.begin(), entries.end(), [&](const ManifestEntry &e) {
                    return !paired[size_t(&e - entries.data())] && sameUnitAcrossRuns(a, e);
                });
                if (b == entries.end()) {
                    unpairedBefore.push_back(&a);
                    continue;
                }
                paired[size_t(b - entries.begin())] = true;
                if (a.ok && b->ok && a.text2 != b->text2)
                    c.firmware.push_back({a, *b, 0});
                // Known by its hardware address, a unit keeps its identity under a new name.
                if (a.ok && b->ok && a.text1 != b->text1)
                    c.renamed.push_back({a, *b, changedFields(beforeDir, a, runDir, *b)});
                else if (const int fields = changedFields(beforeDir, a, runDir, *b); fields > 0)
                    c.changed.push_back({a, *b, fields});
            }
            for (const ManifestEntry *a : unpairedBefore) {
                const auto b = std::find_if(entries.begin(), entries.end(), [&](const ManifestEntry &e) {
                    // Two hardware addresses known and different are two units, whatever the address.
                    const bool twoUnits = !a->hardwareAddress.isEmpty() && !e.hardwareAddress.isEmpty()
                                          && a->hardwareAddress != e.hardwareAddress;
                    return !paired[size_t(&e - entries.data())] && e.address == a->address && !twoUnits;
                });
                if (b == entries.end()) {
                    c.missing.push_back(*a);
                    continue;
                }
                paired[size_t(b - entries.begin())] = true;
                // A unit that was not saved may have answered with another unit's texts (two
                // on one address): the same address is the same place, but no rename is told.
                if (a->ok && b->ok)
                    c.renamed.push_back({*a, *b, changedFields(beforeDir, *a, runDir, *b)});
            }
            for (size_t i = 0; i < entries.size(); ++i)
                if (!paired[i])
                    c.added.push_back(entries[i]);
        }
        out.push_back(c);
        before = entries;
        beforeDir = runDir;
    }
    return out;
}

} // namespace quvctl
