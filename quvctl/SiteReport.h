#pragma once

#include "terrava/site/BackupManifest.h"
#include "terrava/core/EtsExport.h"
#include "terrava/core/ImageCodec.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace quvctl {

using site::ManifestEntry;

// A commissioning report: what a backup folder holds of each unit, as a PDF, one HTML file
// or a CSV table. Read offline, from the folder alone.
struct SiteReport {
    struct Unit {
        ManifestEntry entry;
        // The configuration as the window shows it; empty where the unit was not saved or
        // its file cannot be used, and then problem says why.
        std::optional<terrava::ConfigImage> image;
        QString problem;
    };

    QString folder; // the backup folder read
    QString title;
    QDate date;     // of the report
    std::vector<Unit> units;
    // With an ETS export: each filled group address on the unit pages carries the export's
    // name and type, or says that the export lacks it or that its type does not fit.
    std::shared_ptr<const terrava::EtsExport> ets;
    QString etsFile; // the export's file, as the first page names it

    // Reads the folder's manifest and every saved unit's file, each checked against the
    // manifest's size and SHA-256. A file Failure when the manifest cannot be read; a file
    // that does not fit leaves only its unit without a configuration.
    static SiteReport read(const QString &folder, const QString &title, const QDate &date);

    // The footer of every page: "TITLE · DATE · quvctl VERSION".
    QString footer() const;
    // The report as the body of an HTML document: the table of the units, then a page per
    // unit (each starting on a new page when printed).
    QString bodyHtml() const;
    // The table of units from the first for count rows (with the heading above the first).
    QString overviewHtml(size_t first, size_t count) const;
    QString unitHtml(const Unit &unit, bool newPage) const;
    // The same as a complete HTML file (UTF-8), with the footer below.
    QByteArray html() const;
    // A4 pages with page numbers and the footer. Needs a QGuiApplication (fonts).
    QByteArray pdf() const;
    // One line per unit: the manifest's members, then each field under its JSON name;
    // UTF-8 with byte-order mark, ";" between values, CRLF line ends.
    QByteArray csv() const;
};

// A value of a CSV line: quoted (inner quotes doubled) where it holds ";", a quote, a line
// end or space at either end.
QString csvValue(const QString &text);

} // namespace quvctl
