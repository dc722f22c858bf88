#include "common/SafeWrite.h"

#include "common/Error.h"
#include "common/FileErrors.h"

#include <QSaveFile>

namespace quv {

void writeFileSafely(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    // Unbuffered, so a write that does not fit (a full disk) fails here where it is seen;
    // a buffered one can fail unnoticed inside commit() and still replace the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(fileCreateErrorText(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(fileCreateErrorText(fileName, reason));
    }
}

} // namespace quv
