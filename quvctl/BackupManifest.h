#pragma once

#include "devicelink/UnitIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <vector>

namespace quvctl {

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
};

inline constexpr const char *kManifestName = "manifest.json";

// The file a unit's configuration is kept in: its address in plain dotted form.
QString backupFileName(const QHostAddress &address);
QString sha256Hex(const QByteArray &bytes);

QByteArray manifestJson(const std::vector<ManifestEntry> &entries);
// The entries of a manifest; a file Failure naming it for a file that is not one, or an
// entry without an address. A manifest written before hardware addresses were kept reads
// with none (the identity rules then go by address and name).
std::vector<ManifestEntry> readManifest(const QString &fileName);

} // namespace quvctl
