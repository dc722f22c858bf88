#pragma once

#include "devicelink/UnitIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <optional>
#include <vector>

namespace site {

// A backup folder's manifest.json: every unit of the run that made it, with the identity
// its search answer showed (address, sender, adapter, texts, hardware address) and its
// file, or why it was not saved.
struct ManifestEntry : devicelink::UnitIdentity {
    bool ok = false;
    QString file;   // ok: the file's name in the folder
    qint64 size = 0;
    QString sha256; // ok: of the file's bytes, in hexadecimal
    QDateTime time;
    QString error;  // not ok: why

    // A version of the file being put in place: while it is set, the file holds either the
    // version above (when ok) or this one.
    struct Version {
        qint64 size = 0;
        QString sha256;
        QDateTime time;
    };
    std::optional<Version> pending;
    // Set when the latest run did not save the unit: "diesmal nicht erreicht: …", and
    // that run's time; the version above is the one from before.
    QString missed;
    QDateTime missedTime;

    // A file of this entry may be restored.
    bool restorable() const { return ok || pending.has_value(); }
};

inline constexpr const char *kManifestName = "manifest.json";

// The file a unit's configuration is kept in: its address in plain dotted form.
QString backupFileName(const QHostAddress &address);
QString sha256Hex(const QByteArray &bytes);

QByteArray manifestJson(const std::vector<ManifestEntry> &entries);
// The entries of a manifest's bytes; a FolderError naming fileName for bytes that are no
// manifest, or an entry without a dotted-quad address or with a version that is not whole.
// A manifest written before hardware addresses were kept reads with none (the identity
// rules then go by address and name).
std::vector<ManifestEntry> parseManifest(const QByteArray &bytes, const QString &fileName);

} // namespace site
