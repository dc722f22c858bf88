#include "terrava/core/ConfigFile.h"

#include "common/Error.h"
#include "common/FileErrors.h"

#include <QFile>

namespace terrava {

ConfigFileContents readConfigFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw quv::Error(quv::fileOpenErrorText(fileName, file.errorString()));
    const QByteArray bytes = file.read(ConfigImage::kSize);
    ConfigFileContents contents;
    contents.bytesRead = bytes.size();
    contents.fileLength = file.size();
    if (bytes.size() == ConfigImage::kSize)
        contents.image = ConfigImage::fromBytes(bytes);
    return contents;
}

} // namespace terrava
