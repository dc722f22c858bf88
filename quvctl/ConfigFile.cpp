#include "quvctl/ConfigFile.h"

#include "quvctl/Failure.h"
#include "common/FileErrors.h"

#include <QFile>
#include <QSaveFile>

namespace quvctl {

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(ExitFile, quv::fileOpenErrorText(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(ExitFile, quv::fileOpenErrorText(fileName, file.errorString()));
    return bytes;
}

terrava::ConfigImage readConfigFile(const QString &fileName, qint64 *fileLength)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(ExitFile, quv::fileOpenErrorText(fileName, file.errorString()));
    const QByteArray bytes = file.read(terrava::ConfigImage::kSize);
    if (fileLength)
        *fileLength = file.size();
    if (bytes.size() != terrava::ConfigImage::kSize)
        throw Failure(ExitFile, QStringLiteral("%1: keine Konfigurationsdatei: %2 Bytes, eine Konfiguration hat %3")
                                    .arg(fileName)
                                    .arg(bytes.size())
                                    .arg(terrava::ConfigImage::kSize));
    return terrava::ConfigImage::fromBytes(bytes);
}

void writeFileSafely(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    // Unbuffered: a write that does not fit (a full disk) fails here, where it is seen; a
    // buffered one can fail unnoticed inside commit() and still replace the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Failure(ExitFile, quv::fileCreateErrorText(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Failure(ExitFile, quv::fileCreateErrorText(fileName, reason));
    }
}

} // namespace quvctl
