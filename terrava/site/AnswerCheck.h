#pragma once

#include "devicelink/SearchAnswer.h"
#include "terrava/site/BackupManifest.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <vector>

namespace site {

// What the search says about the unit at an address that a backup's file is to go to: why
// it may not get the file (empty when it may), whether that is a question of who it is
// (which a person's explicit choice overrides and a preview still shows the changes for),
// and what changed on it.
struct AnswerCheck {
    QString refusal;
    bool anotherUnit = false;
    QStringList notes;
    // For several units answering under the address: the warning to show beside the
    // refusal. Empty otherwise.
    QString warning;
};

// The check for the address against the search's answers. With the manifest's entry, the
// unit answering must be the one saved (devicelink::checkIdentity); without one (a folder
// read by file names), any single unit answering may get it.
AnswerCheck checkAnswer(const QHostAddress &address, const ManifestEntry *entry,
                        const std::vector<devicelink::SearchAnswer> &answers);

} // namespace site
