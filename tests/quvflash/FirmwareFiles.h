#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quvflashtest {

// A firmware file: the two identification words, a third header word and a payload in
// which every byte tells its own position, so a misplaced block cannot go unnoticed.
QByteArray firmwareBytes(qint64 payloadLength, quint32 thirdWord = 0);

// Block n of count as the device expects its packet, written out byte by byte: the header
// and 1024 bytes of payload from file offset 12 + (n - 1) * 1024, filled up with 0xFF.
QByteArray blockPacket(const QByteArray &file, int number, int count);

// Writes bytes to a file in the folder and returns its path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

} // namespace quvflashtest
