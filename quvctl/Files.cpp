#include "quvctl/Files.h"

#include "common/FileErrors.h"
#include "common/SafeWrite.h"
#include "quvctl/Failure.h"
#include "terrava/core/ConfigFile.h"

#include <QFile>
#include <QStringDecoder>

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

QByteArray utf8Text(const QByteArray &bytes, const QString &fileName)
{
    static const QByteArray utf8Mark("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Mark))
        return bytes.mid(utf8Mark.size());
    QStringConverter::Encoding encoding;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    else
        return bytes;
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
    if (decoder.hasError() || bytes.size() % 2 != 0 || !text.isValidUtf16())
        throw Failure(ExitFile, QStringLiteral("%1: kein gültiger UTF-16-Text").arg(fileName));
    return text.toUtf8();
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
