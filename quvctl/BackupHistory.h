#pragma once

#include "terrava/site/BackupManifest.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quvctl {

using site::ManifestEntry;

// What one dated run of a backup holds, and what changed against the run before it.
struct RunComparison {
    struct Change {
        ManifestEntry earlier;
        ManifestEntry later;
        int fields = 0; // the fields the window shows differently; 0 where either file is missing
    };

    QString run;              // the run's folder name
    bool hasManifest = false; // false: the run was ended before its manifest was written
    int ok = 0;
    std::vector<ManifestEntry> failed;
    // Against the run before (all empty for the first run).
    std::vector<Change> changed;   // saved in both, with other field values
    std::vector<ManifestEntry> added;
    std::vector<ManifestEntry> missing; // in the run before, not in this one
    std::vector<Change> renamed;   // saved in both, at the same address under another first text
    std::vector<Change> firmware;  // saved in both, with another second text (the firmware version)

    // Complete: its manifest written and every unit saved.
    bool complete() const { return hasManifest && failed.empty(); }
};

// Every run in dir, oldest first, each compared with the run before it. Units of two runs
// are paired with sameUnitAcrossRuns; an unpaired unit of each run at one address is one
// unit, renamed where both runs saved it. Texts of a unit not saved are not compared: where
// two units answer under one address, which of them the search heard is chance.
std::vector<RunComparison> compareRuns(const QString &dir);

} // namespace quvctl
