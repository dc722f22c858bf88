#pragma once

#include "terrava/site/BackupManifest.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace quvctltest {

// A unit of a backup folder made by a test: saved with its configuration, or failed with
// a reason.
struct SavedUnit {
    QString address;
    QString text1;
    QString text2 = QStringLiteral("V1.00");
    std::optional<terrava::ConfigImage> image; // none: failed
    QString error;
};

// The window's start-up configuration with the given values, as the window writes it.
terrava::ConfigImage configWith(const std::function<void(terrava::WindowValues &)> &change);

// A backup folder as "quvctl backup" leaves it: each saved unit's ADDRESS.quv and the
// manifest naming every unit. The folder is created.
void writeBackupFolder(const QString &folder, const std::vector<SavedUnit> &units);

// Runs a program and gives its standard output; empty with ok false when it cannot start
// or fails.
QString programOutput(const QString &program, const QStringList &args, bool *ok);

} // namespace quvctltest
