#include "quvctl/Files.h"

#include "common/FileErrors.h"
#include "common/SafeWrite.h"
#include "quvctl/Failure.h"
#include "terrava/core/ConfigFile.h"

#include <QFile>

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
    terrava::ConfigFileContents contents;
    try {
        contents = terrava::readConfigFile(fileName);
    } catch (const quv::Error &e) {
        throw Failure(ExitFile, e.text());
    }
    if (fileLength)
        *fileLength = contents.fileLength;
    if (!contents.image)
        throw Failure(ExitFile, QStringLiteral("%1: keine Konfigurationsdatei: %2 Bytes, eine Konfiguration hat %3")
                                    .arg(fileName)
                                    .arg(contents.bytesRead)
                                    .arg(terrava::ConfigImage::kSize));
    return *contents.image;
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    try {
        quv::writeFileSafely(fileName, bytes);
    } catch (const quv::Error &e) {
        throw Failure(ExitFile, e.text());
    }
}

} // namespace quvctl
