#pragma once

#include "terrava/core/ConfigImage.h"
#include "terrava/core/EtsExport.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quvctl {

// A unit of a site as the check sees it: the name it is listed under and its configuration.
struct SiteUnit {
    QString name;  // from the backup's manifest, else the file's name
    terrava::ConfigImage image;
};

// The faults of a site's configurations, one line each naming unit, field and address:
// a status address that two objects send on; one address on objects of different sizes;
// a status address that is also a command address of the same unit; two units with one
// IP address (both with DHCP off), one KNX individual address or one device name; with an
// export, a filled address that the export lacks or whose type does not fit the field.
// In a stable order: by address, then by unit.
QStringList checkSite(const std::vector<SiteUnit> &units, const terrava::EtsExport *ets = nullptr);

// The units of the folders and files given: a backup folder through its manifest (the
// units saved, named as the manifest lists them), any other folder by its *.quv files,
// a file by itself. A file Failure for anything that cannot be read.
std::vector<SiteUnit> readSiteUnits(const QStringList &paths);

} // namespace quvctl
