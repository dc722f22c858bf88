#pragma once

#include "terrava/core/ConfigImage.h"

#include <QString>
#include <optional>

namespace terrava {

// A configuration file as it is opened: its first 218 bytes are the image. A shorter
// file holds none (the window then changes nothing and says nothing); the bytes past the
// first 218 of a longer one are ignored.
struct ConfigFileContents {
    std::optional<ConfigImage> image;
    qint64 bytesRead = 0;  // at most 218
    qint64 fileLength = 0; // the whole file's
};

// Reads a configuration file. Raises quv::Error with fileOpenErrorText() (the full path,
// "kann nicht geöffnet werden." and the system's reason) when it cannot be opened.
ConfigFileContents readConfigFile(const QString &fileName);

} // namespace terrava
