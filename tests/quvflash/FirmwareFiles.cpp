#include "tests/quvflash/FirmwareFiles.h"

#include <QFile>

namespace quvflashtest {

QByteArray firmwareBytes(qint64 payloadLength, quint32 thirdWord)
{
    QByteArray bytes(12 + payloadLength, '\0');
    const unsigned char head[8] = {0x04, 0x17, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
    for (int i = 0; i < 8; ++i)
        bytes[i] = char(head[i]);
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = char((thirdWord >> (8 * i)) & 0xFF);
    for (qint64 i = 0; i < payloadLength; ++i)
        bytes[12 + i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

QByteArray blockPacket(const QByteArray &file, int number, int count)
{
    QByteArray p("UPD_UPLOAD", 10);
    p += char(0);
    p += char(number);
    p += char(count);
    p += QByteArray("\x00\x04\x00\x00", 4);
    QByteArray payload = file.mid(12 + (number - 1) * 1024, 1024);
    payload += QByteArray(1024 - payload.size(), '\xFF');
    return p + payload;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace quvflashtest
