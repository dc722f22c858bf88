#pragma once

#include "terrava/core/ConfigImage.h"

#include <QByteArray>
#include <QString>

namespace quvctl {

// The files of the commands, each error a file Failure with the system's reason.

// The whole contents of a file.
QByteArray readWholeFile(const QString &fileName);

// A text file's contents as UTF-8, as Windows' editors and shells write text: UTF-8 with
// or without a byte-order mark, UTF-16 little- or big-endian with one (Windows PowerShell
// 5.1 writes "command > file" so). The mark is dropped; without one the bytes are taken as
// they are. A file Failure for UTF-16 that does not decode (an odd number of bytes, half a
// surrogate pair).
QByteArray utf8Text(const QByteArray &bytes, const QString &fileName);

// A configuration file: its first 218 bytes, as the window opens it. A file Failure also
// when it holds fewer than 218 bytes (the window ignores such a file silently; a command
// line says so). fileLength tells the caller about a longer file.
terrava::ConfigImage readConfigFile(const QString &fileName, qint64 *fileLength = nullptr);

// quv::writeFileSafely: a failed write leaves the old file as it was.
void writeFile(const QString &fileName, const QByteArray &bytes);

} // namespace quvctl
