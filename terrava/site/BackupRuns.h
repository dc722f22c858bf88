#pragma once

#include "terrava/site/BackupManifest.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Dated backups: each run of "backup VERZEICHNIS --history" in a folder of its own,
// VERZEICHNIS/2027-01-04_101500/, named for the local time it started; a second run in the
// same second gets "_2", "_3", ... A run's folder holds what a plain backup folder holds.

namespace site {

// Creates the folder of a new run in dir (which must exist) for the local time now, never
// one that exists already; its path. A FolderError when it cannot be created.
QString createRunFolder(const QString &dir, const QDateTime &now);

// Where a backup into dir goes when nobody asks for a history: a folder that holds dated
// runs already takes a new run of its own beside them (createRunFolder), any other the
// backup itself. Creates dir when it is missing; a FolderError when it cannot.
QString nextRunFolder(const QString &dir, const QDateTime &now);

// The runs in dir, oldest first, as folder names.
QStringList backupRuns(const QString &dir);

// When a run started, from its folder's name (local time); invalid for a name that is none.
QDateTime runStart(const QString &runName);

// The backup folder a command's argument names: "VERZEICHNIS@2027-01-04_101500" that run
// of VERZEICHNIS; a folder with dated runs its latest run; any other path itself. Every
// command that reads a backup takes its argument through this. A FolderError for a run
// that does not exist, naming the runs there are.
QString resolveBackupFolder(const QString &argument);

// Whether entries of two runs are one unit, by devicelink::checkIdentity: the same
// hardware address where both know it, else the same stated address and first text.
bool sameUnitAcrossRuns(const ManifestEntry &earlier, const ManifestEntry &later);

} // namespace site
