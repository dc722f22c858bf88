#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quvflashtest {

// A firmware file: the two identification words, a third header word and a payload in
// which every byte tells its own position, so a misplaced block cannot go unnoticed.
QByteArray firmwareBytes(qint64 payloadLength, quint32 thirdWord = 0);

// Writes bytes to a file in the folder and returns its path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

} // namespace quvflashtest
