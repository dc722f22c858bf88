#pragma once

#include "terrava/core/ConfigImage.h"

#include <QByteArray>
#include <QString>

namespace quvctl {

// The whole contents of a file; a file Failure with the open error's text.
QByteArray readWholeFile(const QString &fileName);

// A configuration file: its first 218 bytes, as the window opens it. A file Failure when
// it cannot be opened or holds fewer than 218 bytes (the window ignores such a file
// silently; a command line says so). fileLength tells the caller about a longer file.
terrava::ConfigImage readConfigFile(const QString &fileName, qint64 *fileLength = nullptr);

// Writes the file beside the old one and puts it in place only when every byte is stored,
// so a failed write leaves the old file as it was. A file Failure on any error, a full
// disk included.
void writeFileSafely(const QString &fileName, const QByteArray &bytes);

} // namespace quvctl
