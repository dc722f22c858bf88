#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <vector>

namespace quvctl {

// A backup folder's manifest.json: every unit of the run that made it, with the texts of
// its search answer and its file, or why it was not saved.
struct ManifestEntry {
    QHostAddress address; // the address the unit stated
    QString text1;
    QString text2;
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
// entry without an address.
std::vector<ManifestEntry> readManifest(const QString &fileName);

// Two entries name one unit: the same stated address and the same two texts.
bool sameUnit(const ManifestEntry &a, const ManifestEntry &b);

} // namespace quvctl
