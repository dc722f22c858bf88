#pragma once

#include "quvctl/Console.h"
#include "terrava/core/EtsExport.h"

#include <QString>

namespace quvctl {

// An ETS group-address export read from a file; a file Failure naming the file when it
// cannot be read or holds no export. Its rows that could not be read are noted on the
// error stream, each with the file and its line.
terrava::EtsExport readEtsFile(const QString &fileName, Console &console);

} // namespace quvctl
