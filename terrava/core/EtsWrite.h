#pragma once

#include "terrava/core/ConfigImage.h"

#include <QByteArray>
#include <QString>

namespace terrava {

// A configuration's filled group-address fields as an ETS import file, in address order,
// each address under its main and middle group: named etsName(name, slot), its DPTs the
// field's usual type, its Description the field's data name (the names of all fields
// that share the address, blank-separated; the name is the first one's). The ranges are
// named after name ("Saal", "Saal 1/0"; "Hauptgruppe 1", "Mittelgruppe 1/0" without one).

// The XML of ETS's group-address import (GroupAddress-Export), UTF-8.
QByteArray etsExportXml(const ConfigImage &image, const QString &name);
// CSV 1/1 with its header line, every cell quoted, "," between cells, CR LF, UTF-8 with a
// byte-order mark.
QByteArray etsExportCsv(const ConfigImage &image, const QString &name);

} // namespace terrava
